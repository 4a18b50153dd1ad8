#pragma once
// Qt's own messages ("QStandardPaths: XDG_RUNTIME_DIR not set…") are the
// toolkit's, in English, and of no use to a user: both front ends route them
// through one handler that keeps them quiet unless they are asked for.

// Installs the handler. Critical and fatal messages are always printed on
// standard error; the others only when VOLUTE_QT_MESSAGES is set to a value
// other than 0.
void RouteQtMessages();
