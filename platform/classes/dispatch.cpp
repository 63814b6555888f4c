/*
 * Implements the EOleError class, raised when a late-bound call fails.
 */
#include "platform/classes/dispatch.h"

VP_IMPLEMENT_CLASS(EOleError)
