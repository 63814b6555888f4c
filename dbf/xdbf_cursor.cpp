#include "dbf/xdbf_cursor.h"

VP_IMPLEMENT_CLASS(TVirtualCursor)
