// The interface has no code of its own; this file gives its header to the meta-object compiler.
#include "ui/login/session.h"
