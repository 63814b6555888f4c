// The buffered receiving and the length-prefixed sending that sockets and
// serial ports share.  Self (the socket or port class) provides the receive
// buffer FBuffer, FLastError, the settings InterPacketTimeout,
// MaxLineLength and ConvertLineEnd, and FillBuffer (what arrives within a
// time-out, into FBuffer), ReadDirect (the same into a caller's memory) with
// DirectReads (whether it may be used), SendBuffer, CanRead, WaitingData,
// SetError, ResetLastError and ExceptCheck.
//
// Wire forms: SendInteger writes the value's four bytes little-endian;
// SendBlock and SendStream put such a length before the data, the Indy
// forms a big-endian one.  An announced length is refused when negative (or
// above MaxBlockSize for a block held in memory); data is copied as it
// arrives, never allocated up front.  A receive that times out keeps what it
// read in the buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/classes/streams.h"
#include "platform/rtl/types.h"

// Error codes of sockets and ports: the system's errno values, and these.
inline constexpr Integer WSAEINTR = 4;
inline constexpr Integer WSAEBADF = 9;
inline constexpr Integer WSAEINVAL = 22;
inline constexpr Integer WSAEMSGSIZE = 90;
inline constexpr Integer WSAEPROTONOSUPPORT = 93;
inline constexpr Integer WSAEAFNOSUPPORT = 97;
inline constexpr Integer WSAEADDRINUSE = 98;
inline constexpr Integer WSAECONNABORTED = 103;
inline constexpr Integer WSAECONNRESET = 104;
inline constexpr Integer WSAENOBUFS = 105;
inline constexpr Integer WSAENOTCONN = 107;
inline constexpr Integer WSAETIMEDOUT = 110;
inline constexpr Integer WSAECONNREFUSED = 111;
inline constexpr Integer WSAENOTSOCK = 88;
// A host name that does not resolve.
inline constexpr Integer WSAHOST_NOT_FOUND = 11001;
// TLS could not be set up (handshake, certificate, unsupported version).
inline constexpr Integer WSASYSNOTREADY = 10091;
// A SOCKS proxy or HTTP tunnel refused the connection.
inline constexpr Integer WSAECONNREFUSEDPROXY = 10061;

inline constexpr Integer INVALID_SOCKET = -1;
// The longest block, stream or line a peer may announce (1 GiB).
inline constexpr Int64 MaxBlockSize = Int64(1) << 30;

// Milliseconds of a steady clock.
Int64 TickCount64();

namespace vp_detail {
inline void PutInt32LE(char* AOut, Integer AValue) {
  const auto u = static_cast<Cardinal>(AValue);
  for (int i = 0; i < 4; ++i) AOut[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}
inline Integer GetInt32LE(const AnsiString& S) {
  Cardinal u = 0;
  for (int i = 0; i < 4; ++i) u |= Cardinal(static_cast<unsigned char>(S[i])) << (8 * i);
  return static_cast<Integer>(u);
}
}  // namespace vp_detail

template <class Self>
class TBlockIO {
 public:
  Integer RecvBufferEx(void* ABuffer, Integer ALength, Integer ATimeout) {
    const AnsiString s = RecvBufferStr(ALength, ATimeout);
    std::memcpy(ABuffer, s.data(), s.size());
    return static_cast<Integer>(s.size());
  }

  AnsiString RecvBufferStr(Int64 ALength, Integer ATimeout) {
    S().ResetLastError();
    AnsiString result;
    if (ALength < 0 || ALength > MaxBlockSize) {
      S().SetError(WSAEMSGSIZE);
      S().ExceptCheck();
      return result;
    }
    const Int64 deadline = TickCount64() + ATimeout;
    while (static_cast<Int64>(result.size()) < ALength) {
      if (S().FBuffer.empty()) {
        Integer wait = ATimeout;
        if (!S().InterPacketTimeout && ATimeout >= 0)
          wait = static_cast<Integer>(std::max<Int64>(0, deadline - TickCount64()));
        if (!S().FillBuffer(wait)) break;
      }
      const std::size_t take =
          static_cast<std::size_t>(std::min<Int64>(ALength - static_cast<Int64>(result.size()), S().FBuffer.size()));
      result.append(S().FBuffer, 0, take);
      S().FBuffer.erase(0, take);
    }
    if (static_cast<Int64>(result.size()) < ALength) {
      // Nothing is lost: what came stays for the next read.
      S().FBuffer.insert(0, result);
      result.clear();
    }
    S().ExceptCheck();
    return result;
  }

  Byte RecvByte(Integer ATimeout) {
    const AnsiString s = RecvBufferStr(1, ATimeout);
    return s.empty() ? 0 : static_cast<Byte>(s[0]);
  }

  Integer RecvInteger(Integer ATimeout) {
    const AnsiString s = RecvBufferStr(4, ATimeout);
    return s.size() == 4 ? vp_detail::GetInt32LE(s) : 0;
  }

  AnsiString RecvTerminated(Integer ATimeout, const AnsiString& ATerminator) {
    const std::size_t limit =
        S().MaxLineLength > 0 ? static_cast<std::size_t>(S().MaxLineLength) : static_cast<std::size_t>(MaxBlockSize);
    return RecvTerminatedMax(ATimeout, ATerminator, limit);
  }

  // RecvTerminated for texts of at most AMaxLength bytes: a longer one gives
  // WSAENOBUFS and stays in the buffer.  A text that has not come whole
  // within ATimeout of the call gives WSAETIMEDOUT and stays in the buffer.
  AnsiString RecvTerminatedMax(Integer ATimeout, const AnsiString& ATerminator, std::size_t AMaxLength) {
    S().ResetLastError();
    if (ATerminator.empty()) {
      S().SetError(WSAEINVAL);
      S().ExceptCheck();
      return "";
    }
    const bool lines = S().ConvertLineEnd && ATerminator == "\r\n";
    const Int64 deadline = TickCount64() + ATimeout;
    std::size_t from = 0;
    for (;;) {
      std::size_t pos, skip;
      if (lines) {
        pos = S().FBuffer.find_first_of("\r\n", from);
        skip = 1;
        if (pos != AnsiString::npos && S().FBuffer[pos] == '\r') {
          if (pos + 1 == S().FBuffer.size() && S().CanRead(0) && S().FillBuffer(0)) continue;
          if (pos + 1 < S().FBuffer.size() && S().FBuffer[pos + 1] == '\n') skip = 2;
        }
      } else {
        pos = S().FBuffer.find(ATerminator, from);
        skip = ATerminator.size();
      }
      if (pos != AnsiString::npos && pos > AMaxLength) {
        S().SetError(WSAENOBUFS);
        break;
      }
      if (pos != AnsiString::npos) {
        AnsiString result = S().FBuffer.substr(0, pos);
        S().FBuffer.erase(0, pos + skip);
        return result;
      }
      // No end within the limit (the terminator may still be on its way
      // when the buffer ends with a part of it).
      if (S().FBuffer.size() > AMaxLength + ATerminator.size()) {
        S().SetError(AMaxLength >= static_cast<std::size_t>(MaxBlockSize) ? WSAEMSGSIZE : WSAENOBUFS);
        break;
      }
      from = S().FBuffer.size() >= ATerminator.size() ? S().FBuffer.size() - ATerminator.size() + 1 : 0;
      // The time-out is the whole call's, whatever InterPacketTimeout says:
      // a peer that drips a byte at a time cannot hold a line receive for
      // ever.  A negative one waits without end.
      const Integer wait = ATimeout < 0 ? ATimeout : static_cast<Integer>(std::max<Int64>(0, deadline - TickCount64()));
      if (!S().FillBuffer(wait)) break;
    }
    S().ExceptCheck();
    return "";
  }

  AnsiString RecvString(Integer ATimeout) { return RecvTerminated(ATimeout, "\r\n"); }

  AnsiString RecvPacket(Integer ATimeout) {
    S().ResetLastError();
    if (S().FBuffer.empty()) S().FillBuffer(ATimeout);
    AnsiString result;
    result.swap(S().FBuffer);
    S().ExceptCheck();
    return result;
  }

  AnsiString RecvBlock(Integer ATimeout) {
    const Integer length = RecvInteger(ATimeout);
    if (S().FLastError != 0) return "";
    return RecvBufferStr(length, ATimeout);
  }

  void RecvStreamRaw(TStream* AStream, Integer ATimeout) {
    // What the buffer holds, then everything until the peer closes.
    ReceiveInto(AStream, ATimeout, -1);
  }

  void RecvStreamSize(TStream* AStream, Integer ATimeout, Int64 ASize) {
    if (ASize < 0) {
      S().ResetLastError();
      S().SetError(WSAEMSGSIZE);
      S().ExceptCheck();
      return;
    }
    ReceiveInto(AStream, ATimeout, ASize);
  }

  // ASize bytes into AStream (-1: until the peer closes or the time-out,
  // which LastError then tells).  Data goes from the system straight into the stream while the
  // buffer is empty and nothing filters what is read.
  void ReceiveInto(TStream* AStream, Integer ATimeout, Int64 ASize) {
    S().ResetLastError();
    const Int64 deadline = TickCount64() + ATimeout;
    Int64 remaining = ASize < 0 ? INT64_MAX : ASize;
    std::unique_ptr<char[]> direct;
    while (remaining > 0) {
      Integer wait = ATimeout;
      if (!S().InterPacketTimeout && ATimeout >= 0)
        wait = static_cast<Integer>(std::max<Int64>(0, deadline - TickCount64()));
      if (S().FBuffer.empty()) {
        if (AStream && S().DirectReads()) {
          if (!direct) direct.reset(new char[kDirectChunk]);
          const Integer n = S().ReadDirect(direct.get(), static_cast<Integer>(std::min<Int64>(remaining, kDirectChunk)),
                                           wait);
          if (n <= 0) break;
          AStream->WriteBuffer(direct.get(), n);
          remaining -= n;
          continue;
        }
        if (!S().FillBuffer(wait)) break;
      }
      const std::size_t take = static_cast<std::size_t>(std::min<Int64>(remaining, S().FBuffer.size()));
      if (AStream) AStream->WriteBuffer(S().FBuffer.data(), static_cast<Int64>(take));
      S().FBuffer.erase(0, take);
      remaining -= static_cast<Int64>(take);
    }
    S().ExceptCheck();
  }

  void RecvStream(TStream* AStream, Integer ATimeout) {
    const Integer length = RecvInteger(ATimeout);
    if (S().FLastError == 0) RecvStreamSize(AStream, ATimeout, length);
  }

  void RecvStreamIndy(TStream* AStream, Integer ATimeout) {
    const AnsiString s = RecvBufferStr(4, ATimeout);
    if (S().FLastError != 0 || s.size() != 4) return;
    Cardinal u = 0;
    for (char c : s) u = (u << 8) | static_cast<unsigned char>(c);
    RecvStreamSize(AStream, ATimeout, static_cast<Integer>(u));
  }

  Integer WaitingDataEx() {
    if (!S().FBuffer.empty()) return static_cast<Integer>(std::min<std::size_t>(S().FBuffer.size(), 0x7FFFFFFF));
    return S().WaitingData();
  }

  void SendString(const AnsiString& AData) {
    S().SendBuffer(AData.data(), static_cast<Integer>(AData.size()));
    S().ExceptCheck();
  }

  void SendByte(Byte AData) {
    S().SendBuffer(&AData, 1);
    S().ExceptCheck();
  }

  void SendInteger(Integer AData) {
    char b[4];
    vp_detail::PutInt32LE(b, AData);
    S().SendBuffer(b, 4);
    S().ExceptCheck();
  }

  void SendBlock(const AnsiString& AData) {
    AnsiString block(4, '\0');
    vp_detail::PutInt32LE(block.data(), static_cast<Integer>(AData.size()));
    block += AData;
    SendString(block);
  }

  void SendStreamRaw(TStream* AStream) {
    if (!AStream) return;
    AnsiString chunk(kChunk, '\0');
    for (;;) {
      const Int64 n = AStream->Read(chunk.data(), kChunk);
      if (n <= 0) break;
      if (S().SendBuffer(chunk.data(), static_cast<Integer>(n)) != n) break;
    }
    S().ExceptCheck();
  }

  void SendStream(TStream* AStream) {
    if (!AStream) return;
    SendInteger(static_cast<Integer>(AStream->Size() - AStream->Position()));
    if (S().FLastError == 0) SendStreamRaw(AStream);
  }

  void SendStreamIndy(TStream* AStream) {
    if (!AStream) return;
    const auto size = static_cast<Cardinal>(AStream->Size() - AStream->Position());
    const char b[4] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)};
    S().SendBuffer(b, 4);
    S().ExceptCheck();
    if (S().FLastError == 0) SendStreamRaw(AStream);
  }

 protected:
  // The most one read takes from the system (into the buffer, and straight
  // into a stream).
  static constexpr Integer kChunk = 65536;
  static constexpr Integer kDirectChunk = 262144;

 private:
  Self& S() { return static_cast<Self&>(*this); }
};
