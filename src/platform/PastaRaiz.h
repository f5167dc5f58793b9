#pragma once

#include "platform/Paths.h"

#include <QString>

namespace platform {

// Who besides root may change the installation's root folder, and so replace the settings files
// the programs read as root: its owner when that is another user, its group when the group may
// write it. The package leaves both as they are (the folder also holds the ERP's own files, which
// the ERP may share); the programs say it in the activity log at start-up. Empty when neither,
// or when the folder cannot be read.
QString aberturaDaPastaRaiz(const QString& pasta = rootDir());

} // namespace platform
