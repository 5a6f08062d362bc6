// A vellmark-tool built without Qt: banner files cannot be decoded here.
#include "tools/ToolBrandChecks.h"

TBannerProblem ToolBannerProblem() {
    return {};
}
