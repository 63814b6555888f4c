#include "platform/dispatch.h"

VP_IMPLEMENT_CLASS(EOleError)
