#pragma once

#include <QDate>
#include <QStringList>

namespace testsupport {

// The lines of the activity-log file of `handle` and `dia` under the current root, without the
// UTF-8 mark and line ends; empty when the file does not exist.
QStringList logLines(int handle, const QDate& dia);

// The lines of every activity-log file in the backup folder, without the time field:
// "handle|acao|descricao|resultado|excecao".
QStringList logLines();

} // namespace testsupport
