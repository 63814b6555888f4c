// The input of a barcode scanner that behaves like a keyboard: placed on a
// form and made active, the hook takes over the form's key preview and key
// events, collects the characters that arrive within DelayTime of each other
// and raises OnBarcode when the completing key ends a collected code.  Hand
// typing is too slow: a pause longer than DelayTime throws the characters
// away.  The pause is measured by an idle timer on the application's clock.
#pragma once

#include "platform/ui/forms.h"
#include "platform/ui/timers.h"

class TBarCodeHook : public TComponent {
  VP_CLASS(TBarCodeHook, TComponent)
 public:
  explicit TBarCodeHook(TComponent* AOwner);
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;

  bool Active() const { return FActive; }
  // Only a hook owned by a form can be switched on.
  void SetActive(bool AValue);
  Integer DelayTime() const { return FDelayTime; }
  void SetDelayTime(Integer AValue);
  // The characters collected so far; writing it changes only the text.
  AnsiString BarCode;
  char CompletingKey = '\r';
  bool ClearKey = false;
  TNotifyEvent OnBarcode;

  // The character a key stands for in a code (#0 for none).
  char KeyToChar(Word AKey) const;
  TIdleTimer* Timer() const { return FTimer; }

 private:
  void KeyDownHook(TObject* Sender, Word& Key, TShiftState Shift);
  void KeyUpHook(TObject* Sender, Word& Key, TShiftState Shift);
  void DelayTimer(TObject* Sender);
  void Complete();
  void Reset();
  void StartTimer();

  Integer FDelayTime = 45;
  bool FActive = false;
  TIdleTimer* FTimer;
  TKeyEvent FSavedOnKeyUp;
  TKeyEvent FSavedOnKeyDown;
  bool FSavedKeyPreview = false;
};
