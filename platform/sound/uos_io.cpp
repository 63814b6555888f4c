// The inputs and outputs of the players: sound files (libsndfile, mpg123),
// streams over HTTP and FTP (fetched on a thread of their own into a
// bounded queue that the decoder reads), and the default devices
// (PortAudio).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

#include "platform/inet/inet.h"
#include "platform/sound/soundlibs.h"
#include "platform/sound/uos_player.h"

namespace {

// PortAudio's calls that open, close, start and stop streams are made one
// at a time; reads and writes of different streams run side by side.
std::mutex& StreamLock() {
  static std::mutex lock;
  return lock;
}

// --- Files --------------------------------------------------------------------------------

class TSndFileInput : public TUosInput {
 public:
  TSndFileInput(SNDFILE* AFile, const SF_INFO& AInfo) : FFile(AFile) {
    SampleRate = AInfo.samplerate;
    Channels = AInfo.channels;
  }
  ~TSndFileInput() override { SoundLibs().sf_close(FFile); }
  Integer Read(float* ABuffer, Integer AFrames) override {
    return static_cast<Integer>(std::max<sf_count_t>(0, SoundLibs().sf_readf_float(FFile, ABuffer, AFrames)));
  }

 private:
  SNDFILE* FFile;
};

// Where an MPEG decoder in feed mode gets its bytes: up to ASize bytes,
// 0 at the end.
using TFeedSource = std::function<std::size_t(unsigned char* AData, std::size_t ASize)>;

class TMpegInput : public TUosInput {
 public:
  TMpegInput() {
    const TSoundLibs& libs = SoundLibs();
    FHandle = libs.mpg123_new(nullptr, nullptr);
    if (!FHandle) return;
    // Float samples whatever the stream holds; no messages on the console.
    libs.mpg123_param(FHandle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
  }
  ~TMpegInput() override {
    if (!FHandle) return;
    SoundLibs().mpg123_close(FHandle);
    SoundLibs().mpg123_delete(FHandle);
  }
  bool OpenFile(const AnsiString& AFileName) {
    return FHandle && SoundLibs().mpg123_open(FHandle, AFileName.c_str()) == MPG123_OK && ReadFormat();
  }
  bool OpenFeed(TFeedSource AFeed) {
    FFeed = std::move(AFeed);
    return FHandle && SoundLibs().mpg123_open_feed(FHandle) == MPG123_OK && ReadFormat();
  }
  Integer Read(float* ABuffer, Integer AFrames) override {
    const std::size_t frameBytes = sizeof(float) * Channels;
    for (;;) {
      std::size_t done = 0;
      const int result = SoundLibs().mpg123_read(FHandle, ABuffer, AFrames * frameBytes, &done);
      if (done > 0) return static_cast<Integer>(done / frameBytes);
      // A stream that changes its rate or channels midway ends there (the
      // player's outputs keep the format they opened with).
      if (result == MPG123_NEW_FORMAT) {
        if (SameFormat()) continue;
        return 0;
      }
      if (result != MPG123_NEED_MORE || !Feed()) return 0;
    }
  }

 private:
  bool ReadFormat() {
    long rate = 0;
    int channels = 0, encoding = 0;
    for (;;) {
      const int result = SoundLibs().mpg123_getformat(FHandle, &rate, &channels, &encoding);
      if (result == MPG123_OK) break;
      if (result != MPG123_NEED_MORE || !Feed()) return false;
    }
    SampleRate = static_cast<Integer>(rate);
    Channels = channels;
    return rate > 0 && channels > 0;
  }
  bool SameFormat() {
    long rate = 0;
    int channels = 0, encoding = 0;
    return SoundLibs().mpg123_getformat(FHandle, &rate, &channels, &encoding) == MPG123_OK && rate == SampleRate &&
           channels == Channels;
  }
  // More bytes for the decoder; false at the end of the stream.
  bool Feed() {
    if (!FFeed) return false;
    unsigned char data[16384];
    const std::size_t n = FFeed(data, sizeof data);
    return n > 0 && SoundLibs().mpg123_feed(FHandle, data, n) == MPG123_OK;
  }

  mpg123_handle* FHandle = nullptr;
  TFeedSource FFeed;
};

// Whether the first bytes of a file or stream are MPEG audio: an ID3 tag
// or a frame's sync bits.
bool LooksLikeMpeg(const unsigned char* AHead, std::size_t ASize) {
  if (ASize >= 3 && std::memcmp(AHead, "ID3", 3) == 0) return true;
  return ASize >= 2 && AHead[0] == 0xFF && (AHead[1] & 0xE0) == 0xE0;
}

std::unique_ptr<TUosInput> OpenSndFile(const AnsiString& AFileName) {
  SF_INFO info{};
  SNDFILE* file = SoundLibs().sf_open(AFileName.c_str(), SFM_READ, &info);
  if (!file) return nullptr;
  if (info.channels <= 0 || info.samplerate <= 0) {
    SoundLibs().sf_close(file);
    return nullptr;
  }
  return std::make_unique<TSndFileInput>(file, info);
}

std::unique_ptr<TUosInput> OpenMpegFile(const AnsiString& AFileName) {
  auto input = std::make_unique<TMpegInput>();
  if (!input->OpenFile(AFileName)) return nullptr;
  return input;
}

// --- Streams -----------------------------------------------------------------------------

// The bytes between the thread that fetches a stream and the decoder that
// reads it: at most Capacity bytes wait, so a stream is never held whole.
class TByteQueue {
 public:
  static constexpr std::size_t Capacity = 256 * 1024;
  // Asked while a read waits (every 100 ms): true ends the wait.
  std::function<bool()> GiveUp;

  // Waits for room; false once the queue is aborted.
  bool Push(const char* AData, std::size_t ASize) {
    std::unique_lock lock(FLock);
    while (ASize > 0) {
      FChanged.wait(lock, [&] { return FAborted || FBytes.size() < Capacity; });
      if (FAborted) return false;
      const std::size_t n = std::min(ASize, Capacity - FBytes.size());
      FBytes.insert(FBytes.end(), AData, AData + n);
      AData += n;
      ASize -= n;
      FChanged.notify_all();
    }
    return true;
  }
  // Waits for bytes; 0 at the end of the stream, once aborted, or when
  // GiveUp says so.
  std::size_t Pop(char* AData, std::size_t ASize) {
    std::unique_lock lock(FLock);
    while (FBytes.empty() && !FFinished && !FAborted) {
      if (GiveUp && GiveUp()) return 0;
      FChanged.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (FAborted) return 0;
    const std::size_t n = std::min(ASize, FBytes.size());
    std::copy_n(FBytes.begin(), n, AData);
    FBytes.erase(FBytes.begin(), FBytes.begin() + static_cast<std::ptrdiff_t>(n));
    FChanged.notify_all();
    return n;
  }
  void Finish() {
    std::lock_guard lock(FLock);
    FFinished = true;
    FChanged.notify_all();
  }
  void Abort() {
    std::lock_guard lock(FLock);
    FAborted = true;
    FChanged.notify_all();
  }
  bool Aborted() {
    std::lock_guard lock(FLock);
    return FAborted;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<char> FBytes;
  bool FFinished = false;
  bool FAborted = false;
};

// Reads a stream from its front.  The first HeadSize bytes are kept, so a
// decoder may go back into them (to read a header again); going forward
// skips bytes.
class TStreamReader {
 public:
  static constexpr std::size_t HeadSize = 64 * 1024;
  explicit TStreamReader(TByteQueue& AQueue) : FQueue(AQueue) {}

  std::atomic<Int64> Length{-1};

  std::size_t Read(void* AData, std::size_t ASize) {
    auto* out = static_cast<char*>(AData);
    std::size_t done = 0;
    while (done < ASize) {
      if (FPosition < static_cast<Int64>(FHead.size())) {
        const std::size_t n = std::min(ASize - done, FHead.size() - static_cast<std::size_t>(FPosition));
        std::memcpy(out + done, FHead.data() + FPosition, n);
        FPosition += static_cast<Int64>(n);
        done += n;
        continue;
      }
      // Bytes between the kept head and FReceived are gone (Seek refuses
      // them); past FReceived they come from the queue.
      const bool skipping = FPosition > FReceived;
      char skipped[16384];
      char* into = skipping ? skipped : out + done;
      const std::size_t want =
          skipping ? std::min<std::size_t>(sizeof skipped, static_cast<std::size_t>(FPosition - FReceived))
                   : ASize - done;
      const std::size_t got = FQueue.Pop(into, want);
      if (got == 0) break;
      if (FReceived < static_cast<Int64>(HeadSize))
        FHead.append(into, std::min(got, HeadSize - static_cast<std::size_t>(FReceived)));
      FReceived += static_cast<Int64>(got);
      if (!skipping) {
        FPosition += static_cast<Int64>(got);
        done += got;
      }
    }
    return done;
  }
  Int64 Seek(Int64 AOffset, int AWhence) {
    Int64 target = AOffset;
    if (AWhence == SEEK_CUR) target += FPosition;
    if (AWhence == SEEK_END) {
      if (Length < 0) return -1;
      target += Length;
    }
    if (target < 0 || (target >= static_cast<Int64>(FHead.size()) && target < FReceived)) return -1;
    FPosition = target;
    return FPosition;
  }
  Int64 Tell() const { return FPosition; }

 private:
  TByteQueue& FQueue;
  std::string FHead;
  Int64 FPosition = 0;
  Int64 FReceived = 0;
};

// libsndfile reading a stream through a TStreamReader.
sf_count_t StreamLength(void* AUser) {
  const Int64 length = static_cast<TStreamReader*>(AUser)->Length;
  // An endless or unannounced stream: as long as any file can be.
  return length >= 0 ? length : SF_COUNT_MAX / 4;
}
sf_count_t StreamSeek(sf_count_t AOffset, int AWhence, void* AUser) {
  return static_cast<TStreamReader*>(AUser)->Seek(AOffset, AWhence);
}
sf_count_t StreamRead(void* AData, sf_count_t ACount, void* AUser) {
  return static_cast<sf_count_t>(static_cast<TStreamReader*>(AUser)->Read(AData, static_cast<std::size_t>(ACount)));
}
sf_count_t StreamWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t StreamTell(void* AUser) { return static_cast<TStreamReader*>(AUser)->Tell(); }

SF_VIRTUAL_IO kStreamIO = {&StreamLength, &StreamSeek, &StreamRead, &StreamWrite, &StreamTell};

// An http:// or ftp:// stream: fetched on a thread of its own while the
// player decodes it.
class TURLInput : public TUosInput {
 public:
  explicit TURLInput(AnsiString AURL) : FURL(std::move(AURL)) {}
  ~TURLInput() override {
    FQueue.Abort();
    if (FFetcher.joinable()) FFetcher.join();
    FDecoder.reset();
    if (FSndFile) SoundLibs().sf_close(FSndFile);
  }
  bool Open() override {
    FQueue.GiveUp = Ending;
    FFetcher = std::thread([this] {
      TStreamCallbacks callbacks;
      callbacks.Receive = [this](const char* AData, std::size_t ASize) { return FQueue.Push(AData, ASize); };
      callbacks.GoOn = [this] { return !FQueue.Aborted(); };
      callbacks.OnLength = [this](Int64 ALength) { FReader.Length = ALength; };
      AnsiString error;
      StreamURL(FURL, callbacks, error);
      FQueue.Finish();
    });
    unsigned char head[12];
    const std::size_t got = FReader.Read(head, sizeof head);
    if (got < 4 || FReader.Seek(0, SEEK_SET) != 0) return false;
    if (LooksLikeMpeg(head, got)) {
      auto decoder = std::make_unique<TMpegInput>();
      if (!decoder->OpenFeed([this](unsigned char* AData, std::size_t ASize) { return FReader.Read(AData, ASize); }))
        return false;
      SampleRate = decoder->SampleRate;
      Channels = decoder->Channels;
      FDecoder = std::move(decoder);
      return true;
    }
    SF_INFO info{};
    FSndFile = SoundLibs().sf_open_virtual(&kStreamIO, SFM_READ, &info, &FReader);
    if (!FSndFile || info.channels <= 0 || info.samplerate <= 0) return false;
    SampleRate = info.samplerate;
    Channels = info.channels;
    return true;
  }
  Integer Read(float* ABuffer, Integer AFrames) override {
    if (FDecoder) return FDecoder->Read(ABuffer, AFrames);
    if (!FSndFile) return 0;
    return static_cast<Integer>(std::max<sf_count_t>(0, SoundLibs().sf_readf_float(FSndFile, ABuffer, AFrames)));
  }
  void Abort() override { FQueue.Abort(); }

 private:
  AnsiString FURL;
  TByteQueue FQueue;
  TStreamReader FReader{FQueue};
  std::thread FFetcher;
  std::unique_ptr<TMpegInput> FDecoder;
  SNDFILE* FSndFile = nullptr;
};

// --- Devices ------------------------------------------------------------------------------

class TDeviceInput : public TUosInput {
 public:
  ~TDeviceInput() override {
    if (!FStream) return;
    std::lock_guard lock(StreamLock());
    SoundLibs().Pa_CloseStream(FStream);
  }
  bool Open() override {
    const TSoundLibs& libs = SoundLibs();
    std::lock_guard lock(StreamLock());
    const PaDeviceIndex device = libs.Pa_GetDefaultInputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : libs.Pa_GetDeviceInfo(device);
    if (!info || info->maxInputChannels <= 0) return false;
    Channels = std::min(2, info->maxInputChannels);
    PaStreamParameters parameters{device, Channels, paFloat32, info->defaultHighInputLatency, nullptr};
    for (double rate : {44100.0, info->defaultSampleRate}) {
      if (libs.Pa_OpenStream(&FStream, &parameters, nullptr, rate, UosBlockFrames, paNoFlag, nullptr, nullptr) ==
          paNoError) {
        SampleRate = static_cast<Integer>(rate);
        break;
      }
      FStream = nullptr;
    }
    return FStream && libs.Pa_StartStream(FStream) == paNoError;
  }
  Integer Read(float* ABuffer, Integer AFrames) override {
    const PaError error = SoundLibs().Pa_ReadStream(FStream, ABuffer, static_cast<unsigned long>(AFrames));
    return error == paNoError || error == paInputOverflowed ? AFrames : 0;
  }

 private:
  PaStream* FStream = nullptr;
};

class TDeviceOutput : public TUosOutput {
 public:
  ~TDeviceOutput() override { Close(false); }
  void Close(bool ADrain) override {
    if (!FStream) return;
    std::lock_guard lock(StreamLock());
    // Stopping plays out what the device still holds; aborting drops it.
    if (ADrain)
      SoundLibs().Pa_StopStream(FStream);
    else
      SoundLibs().Pa_AbortStream(FStream);
    SoundLibs().Pa_CloseStream(FStream);
    FStream = nullptr;
  }
  bool Open(Integer ASampleRate, Integer AChannels) override {
    const TSoundLibs& libs = SoundLibs();
    std::lock_guard lock(StreamLock());
    const PaDeviceIndex device = libs.Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : libs.Pa_GetDeviceInfo(device);
    if (!info) return false;
    FChannels = AChannels;
    // The input's channels, else two (a device that plays no mono).
    for (Integer channels : {AChannels, Integer(2)}) {
      PaStreamParameters parameters{device, channels, paFloat32, info->defaultHighOutputLatency, nullptr};
      if (libs.Pa_OpenStream(&FStream, nullptr, &parameters, ASampleRate, UosBlockFrames, paNoFlag, nullptr,
                             nullptr) == paNoError) {
        FDeviceChannels = channels;
        break;
      }
      FStream = nullptr;
    }
    return FStream && libs.Pa_StartStream(FStream) == paNoError;
  }
  bool Write(const float* ABuffer, Integer AFrames) override {
    if (FDeviceChannels != FChannels) {
      FScratch.resize(static_cast<std::size_t>(AFrames * FDeviceChannels));
      for (Integer f = 0; f < AFrames; ++f)
        for (Integer c = 0; c < FDeviceChannels; ++c)
          FScratch[f * FDeviceChannels + c] = ABuffer[f * FChannels + c % FChannels];
      ABuffer = FScratch.data();
    }
    const PaError error = SoundLibs().Pa_WriteStream(FStream, ABuffer, static_cast<unsigned long>(AFrames));
    return error == paNoError || error == paOutputUnderflowed;
  }
  void Pause() override {
    if (!FStream) return;
    std::lock_guard lock(StreamLock());
    SoundLibs().Pa_StopStream(FStream);
  }
  void Resume() override {
    if (!FStream) return;
    std::lock_guard lock(StreamLock());
    SoundLibs().Pa_StartStream(FStream);
  }

 private:
  PaStream* FStream = nullptr;
  Integer FChannels = 0, FDeviceChannels = 0;
  std::vector<float> FScratch;
};

// A WAV file of 16-bit samples (clipped, never wrapped round).
class TFileOutput : public TUosOutput {
 public:
  explicit TFileOutput(AnsiString AFileName) : FFileName(std::move(AFileName)) {}
  ~TFileOutput() override { Close(false); }
  void Close(bool) override {
    if (FFile) SoundLibs().sf_close(FFile);
    FFile = nullptr;
  }
  bool Open(Integer ASampleRate, Integer AChannels) override {
    SF_INFO info{};
    info.samplerate = ASampleRate;
    info.channels = AChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    FFile = SoundLibs().sf_open(FFileName.c_str(), SFM_WRITE, &info);
    if (FFile) SoundLibs().sf_command(FFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return FFile != nullptr;
  }
  bool Write(const float* ABuffer, Integer AFrames) override {
    return SoundLibs().sf_writef_float(FFile, ABuffer, AFrames) == AFrames;
  }

 private:
  AnsiString FFileName;
  SNDFILE* FFile = nullptr;
};

}  // namespace

std::unique_ptr<TUosInput> NewFileInput(const AnsiString& AFileName) {
  unsigned char head[12] = {};
  std::size_t got = 0;
  if (FILE* file = std::fopen(AFileName.c_str(), "rb")) {
    got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
  } else {
    return nullptr;
  }
  // What begins like MPEG audio is mpg123's (libsndfile would read it
  // through mpg123 too, aloud about what it cannot); anything else is
  // libsndfile's, and mpg123's when libsndfile knows no such format (MP3
  // after other bytes).
  if (LooksLikeMpeg(head, got)) return OpenMpegFile(AFileName);
  std::unique_ptr<TUosInput> input = OpenSndFile(AFileName);
  return input ? std::move(input) : OpenMpegFile(AFileName);
}

std::unique_ptr<TUosInput> NewURLInput(const AnsiString& AURL) { return std::make_unique<TURLInput>(AURL); }

std::unique_ptr<TUosInput> NewDeviceInput() { return std::make_unique<TDeviceInput>(); }

std::unique_ptr<TUosOutput> NewDeviceOutput() { return std::make_unique<TDeviceOutput>(); }

std::unique_ptr<TUosOutput> NewFileOutput(const AnsiString& AFileName) {
  return std::make_unique<TFileOutput>(AFileName);
}
