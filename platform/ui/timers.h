// Timers on the application's loop (GLib's default main context): TTimer
// fires OnTimer every Interval milliseconds while it is enabled, has an
// interval and a handler; TIdleTimer adds the settings that tie it to the
// application's idle state.
#pragma once

#include "platform/classes/classes.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/rtti.h"

VP_ENUM(TIdleTimerAutoEvent, itaOnIdle, itaOnIdleEnd, itaOnUserInput)
using TIdleTimerAutoEvents = TSet<TIdleTimerAutoEvent>;
VP_SET_TYPE(TIdleTimerAutoEvents, TIdleTimerAutoEvent)

class TCustomTimer : public TComponent {
  VP_CLASS(TCustomTimer, TComponent)
 public:
  explicit TCustomTimer(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;
  void Loaded() override;

  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool AValue);
  LongWord Interval() const { return FInterval; }
  void SetInterval(LongWord AValue);
  TNotifyEvent OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent AValue);
  // Whether the loop is counting down for this timer now.
  bool Running() const { return FLink != nullptr; }

  TNotifyEvent OnStartTimer;
  TNotifyEvent OnStopTimer;

 protected:
  // The timer runs when it is enabled, has an interval and a handler, and
  // is neither being read from stored text nor destroyed.
  void UpdateTimer();

 private:
  struct TLink;
  void StartTimer();
  void StopTimer();
  static int Tick(void* ALink);
  bool FEnabled = true;
  LongWord FInterval = 1000;
  TNotifyEvent FOnTimer;
  TLink* FLink = nullptr;
};

class TTimer : public TCustomTimer {
  VP_CLASS(TTimer, TCustomTimer)
 public:
  explicit TTimer(TComponent* AOwner) : TCustomTimer(AOwner) {}
  static void Publish(TPublisher& P);
};

// The automatic start and stop of AutoEnabled follow the application's idle
// and input events, which the user-interface loop reports; until it does,
// an idle timer runs as a plain timer.
class TIdleTimer : public TTimer {
  VP_CLASS(TIdleTimer, TTimer)
 public:
  explicit TIdleTimer(TComponent* AOwner) : TTimer(AOwner) {}
  static void Publish(TPublisher& P);

  bool AutoEnabled = false;
  TIdleTimerAutoEvent AutoStartEvent = itaOnIdle;
  TIdleTimerAutoEvent AutoEndEvent = itaOnUserInput;
};
