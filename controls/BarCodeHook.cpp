#include "controls/BarCodeHook.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TBarCodeHook)

void TBarCodeHook::Publish(TPublisher& P) {
  P.UnitName("BarCodeHook");
  P.Property("DelayTime", &TBarCodeHook::DelayTime, &TBarCodeHook::SetDelayTime);
  P.Field("OnBarcode", &TBarCodeHook::OnBarcode);
  P.Field("ClearKey", &TBarCodeHook::ClearKey).Default(false);
  P.Property("Active", &TBarCodeHook::Active, &TBarCodeHook::SetActive).Default(false);
  P.Field("CompletingKey", &TBarCodeHook::CompletingKey).Default('\r');
}

TBarCodeHook::TBarCodeHook(TComponent* AOwner) : TComponent(AOwner) {
  FTimer = new TIdleTimer(this);
  FTimer->AutoEnabled = false;
  FTimer->SetEnabled(false);
  FTimer->SetInterval(static_cast<LongWord>(FDelayTime));
  FTimer->SetOnTimer(TNotifyEvent::Of<&TBarCodeHook::DelayTimer>(this));
}

void TBarCodeHook::BeforeDestruction() {
  // The form gets its own handlers back.
  SetActive(false);
  inherited::BeforeDestruction();
}

void TBarCodeHook::SetDelayTime(Integer AValue) {
  FDelayTime = AValue;
  FTimer->SetInterval(static_cast<LongWord>(std::max<Integer>(AValue, 0)));
}

void TBarCodeHook::SetActive(bool AValue) {
  auto* form = dynamic_cast<TCustomForm*>(Owner());
  if (!form || AValue == FActive) return;
  FActive = AValue;
  if (!AValue) {
    form->KeyPreview = FSavedKeyPreview;
    form->OnKeyUp = FSavedOnKeyUp;
    form->OnKeyDown = FSavedOnKeyDown;
    Reset();
    return;
  }
  if (ComponentState().Contains(csDesigning)) return;
  FSavedKeyPreview = form->KeyPreview;
  FSavedOnKeyDown = form->OnKeyDown;
  FSavedOnKeyUp = form->OnKeyUp;
  form->KeyPreview = true;
  form->OnKeyDown = TKeyEvent::Of<&TBarCodeHook::KeyDownHook>(this);
  form->OnKeyUp = TKeyEvent::Of<&TBarCodeHook::KeyUpHook>(this);
}

char TBarCodeHook::KeyToChar(Word AKey) const {
  if ((AKey >= '0' && AKey <= '9') || (AKey >= VK_A && AKey <= VK_Z)) return static_cast<char>(AKey);
  if (AKey < 256 && AKey == static_cast<unsigned char>(CompletingKey)) return CompletingKey;
  return 0;
}

void TBarCodeHook::KeyDownHook(TObject*, Word& Key, TShiftState) {
  if (ClearKey && (Key == VK_RETURN || Key == VK_SHIFT || (Key >= '0' && Key <= VK_Z))) Key = 0;
}

void TBarCodeHook::StartTimer() {
  FTimer->SetEnabled(false);
  FTimer->SetEnabled(true);
}

void TBarCodeHook::KeyUpHook(TObject*, Word& Key, TShiftState) {
  FTimer->SetEnabled(false);
  if (Key == VK_SHIFT) {  // Shift between the characters keeps the code
    if (ClearKey) Key = 0;
    StartTimer();
    return;
  }
  const char c = KeyToChar(Key);
  if (ClearKey) Key = 0;
  if (c == 0)
    Reset();
  else if (c == CompletingKey && !BarCode.empty())
    Complete();
  else {
    BarCode += c;
    StartTimer();
  }
}

void TBarCodeHook::DelayTimer(TObject*) {
  FTimer->SetEnabled(false);
  Reset();
}

void TBarCodeHook::Complete() {
  FTimer->SetEnabled(false);
  if (BarCode.empty() || !OnBarcode) {
    Reset();
    return;
  }
  // The handler may free the hook with its form; the reset follows also
  // when the handler raises.
  struct TResetAfter {
    TBarCodeHook* Hook;
    ~TResetAfter() {
      if (IsLiveObject(Hook)) Hook->Reset();
    }
  } reset{this};
  OnBarcode(this);
}

void TBarCodeHook::Reset() {
  BarCode.clear();
  FTimer->SetEnabled(false);
}
