#pragma once

#include <QString>

namespace platform {

// Whether some process, this one included, holds the file open: the report generator of the ERP
// may still be writing it. False when the file does not exist.
bool fileInUse(const QString& path);

} // namespace platform
