// Names of the kit's error codes: the one table that error reports use.
#include "imagekit/ImageKit.h"

// Returns a string literal, so the pointer stays valid for the whole run and must not be freed. A
// code without a case here is reported under the default name.
const char* ErrorCodeName(int code)
{
    switch (code)
    {
    case GFL_NO_ERROR:
        return "GFL_NO_ERROR";
    case GFL_ERROR_FILE_OPEN:
        return "GFL_ERROR_FILE_OPEN";
    case GFL_ERROR_FILE_READ:
        return "GFL_ERROR_FILE_READ";
    case GFL_ERROR_FILE_CREATE:
        return "GFL_ERROR_FILE_CREATE";
    case GFL_ERROR_FILE_WRITE:
        return "GFL_ERROR_FILE_WRITE";
    case GFL_ERROR_NO_MEMORY:
        return "GFL_ERROR_NO_MEMORY";
    case GFL_ERROR_UNKNOWN_FORMAT:
        return "GFL_ERROR_UNKNOWN_FORMAT";
    case GFL_ERROR_BAD_BITMAP:
        return "GFL_ERROR_BAD_BITMAP";
    case GFL_ERROR_BAD_FORMAT_INDEX:
        return "GFL_ERROR_BAD_FORMAT_INDEX";
    case GFL_ERROR_BAD_PARAMETERS:
        return "GFL_ERROR_BAD_PARAMETERS";
    // Takes any int: the loader's internal -1, for example, gets this name too, so callers can
    // print the result without a null check.
    default:
        return "GFL_UNKNOWN_ERROR";
    }
}
