// TCustomConnection: the base of the database connection components.
#pragma once

#include "platform/dataset/dataset.h"

// --- Connections -----------------------------------------------------------------------------

class TCustomConnection : public TComponent {
  VP_CLASS(TCustomConnection, TComponent)
 public:
  explicit TCustomConnection(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  void Open() { SetConnected(true); }
  void Close(bool AForceClose = false);
  bool Connected() { return GetConnected(); }
  void SetConnected(bool AValue);
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool AValue) { FLoginPrompt = AValue; }
  virtual Integer DataSetCount() { return 0; }
  virtual TDataSet* DataSets(Integer AIndex);

  TNotifyEvent AfterConnect, AfterDisconnect, BeforeConnect, BeforeDisconnect;
  TLoginEvent OnLogin;

 protected:
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  virtual bool GetConnected() { return false; }

 private:
  bool FLoginPrompt = false;
};
