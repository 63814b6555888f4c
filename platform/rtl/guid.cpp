#include "platform/rtl/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/syserrors.h"

TGUID CreateGUID() {
  Byte bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      RaiseNew<EOSError>(SysErrorMessage(error), error);
    }
    filled += static_cast<std::size_t>(n);
  }
  TGUID guid;
  guid.D1 = static_cast<Cardinal>(bytes[0]) << 24 | static_cast<Cardinal>(bytes[1]) << 16 |
            static_cast<Cardinal>(bytes[2]) << 8 | bytes[3];
  guid.D2 = static_cast<Word>(bytes[4] << 8 | bytes[5]);
  // Version 4: random.
  guid.D3 = static_cast<Word>(((bytes[6] & 0x0F) | 0x40) << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.D4[i] = bytes[8 + i];
  // The RFC 4122 variant.
  guid.D4[0] = static_cast<Byte>((guid.D4[0] & 0x3F) | 0x80);
  return guid;
}

AnsiString GUIDToString(const TGUID& AGUID) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", AGUID.D1, AGUID.D2,
                AGUID.D3, AGUID.D4[0], AGUID.D4[1], AGUID.D4[2], AGUID.D4[3], AGUID.D4[4], AGUID.D4[5],
                AGUID.D4[6], AGUID.D4[7]);
  return text;
}
