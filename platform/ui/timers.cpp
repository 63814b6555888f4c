#include "platform/ui/timers.h"

#include <glib.h>

VP_IMPLEMENT_CLASS(TCustomTimer)
VP_IMPLEMENT_CLASS_PUBLISHED(TTimer)
VP_IMPLEMENT_CLASS_PUBLISHED(TIdleTimer)

// What the loop's source holds: the timer, cleared when the timer stops,
// so that a tick after a handler freed or stopped its timer does nothing.
struct TCustomTimer::TLink {
  TCustomTimer* Timer;
  guint Source = 0;
};

void TTimer::Publish(TPublisher& P) {
  P.UnitName("ExtCtrls");
  P.Property("Enabled", &TCustomTimer::Enabled, &TCustomTimer::SetEnabled).Default(true);
  P.Property("Interval", &TCustomTimer::Interval, &TCustomTimer::SetInterval).Default(1000);
  P.Property("OnTimer", &TCustomTimer::OnTimer, &TCustomTimer::SetOnTimer);
  P.Field("OnStartTimer", &TCustomTimer::OnStartTimer);
  P.Field("OnStopTimer", &TCustomTimer::OnStopTimer);
}

void TIdleTimer::Publish(TPublisher& P) {
  P.Field("AutoEnabled", &TIdleTimer::AutoEnabled).Default(false);
  P.Field("AutoStartEvent", &TIdleTimer::AutoStartEvent).Default(itaOnIdle);
  P.Field("AutoEndEvent", &TIdleTimer::AutoEndEvent).Default(itaOnUserInput);
}

void TCustomTimer::BeforeDestruction() {
  // Stopping here reports OnStopTimer while the timer is whole.
  StopTimer();
  TComponent::BeforeDestruction();
}

void TCustomTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

void TCustomTimer::SetEnabled(bool AValue) {
  if (AValue == FEnabled) return;
  FEnabled = AValue;
  UpdateTimer();
}

void TCustomTimer::SetInterval(LongWord AValue) {
  if (AValue == FInterval) return;
  FInterval = AValue;
  UpdateTimer();
}

void TCustomTimer::SetOnTimer(TNotifyEvent AValue) {
  if (AValue == FOnTimer) return;
  FOnTimer = AValue;
  UpdateTimer();
}

void TCustomTimer::UpdateTimer() {
  StopTimer();
  const TComponentState state = ComponentState();
  if (FEnabled && FInterval > 0 && FOnTimer && !state.Contains(csLoading) && !state.Contains(csDestroying) &&
      !state.Contains(csDesigning))
    StartTimer();
}

void TCustomTimer::StartTimer() {
  FLink = new TLink{this};
  FLink->Source = g_timeout_add_full(G_PRIORITY_DEFAULT, FInterval, &TCustomTimer::Tick, FLink,
                                     [](gpointer ALink) { delete static_cast<TLink*>(ALink); });
  if (OnStartTimer) OnStartTimer(this);
}

void TCustomTimer::StopTimer() {
  if (!FLink) return;
  TLink* link = FLink;
  FLink = nullptr;
  link->Timer = nullptr;
  // The source frees the link.
  g_source_remove(link->Source);
  if (OnStopTimer) OnStopTimer(this);
}

int TCustomTimer::Tick(void* ALink) {
  auto* link = static_cast<TLink*>(ALink);
  if (!link->Timer) return G_SOURCE_REMOVE;
  // No exception crosses into GLib: the application's handler gets it.
  try {
    TCustomTimer* timer = link->Timer;
    if (timer->FOnTimer) timer->FOnTimer(timer);
  } catch (...) {
    HandleApplicationException();
  }
  // The handler may have stopped or freed the timer (its link is cleared
  // then, and the source already removed).
  return link->Timer ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}
