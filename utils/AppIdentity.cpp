// The values that tell one build of the program from another. They live alone in this unit, built
// into a library of its own: a variant at another version or with another key is this one file
// compiled again and linked ahead of that library, which then adds nothing.
#include "utils/AppInfo.h"

const char AppVersion[] = VELLMARK_APP_VERSION;
const char UpdatePublicKey[] = VELLMARK_UPDATE_PUBLIC_KEY;
