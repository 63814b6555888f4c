// The axis transformations: linear, auto-scale, logarithmic and
// user-defined through events, chained by TChartAxisTransformations.
#pragma once

#include "platform/chart/chart_types.h"

// --- Axis transformations ---

class TAxisTransform : public TIndexedComponent {
  VP_CLASS(TAxisTransform, TIndexedComponent)
 public:
  explicit TAxisTransform(TComponent* AOwner) : TIndexedComponent(AOwner) {}
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;
  virtual Double AxisToGraph(Double AX) { return AX; }
  virtual Double GraphToAxis(Double AX) { return AX; }
  // The data range (after the transforms before this one) of the axis.
  virtual void UpdateBounds(Double& AMin, Double& AMax) {}
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  TChartAxisTransformations* Transformations() const { return FTransformations; }
  void SetTransformations(TChartAxisTransformations* AValue);
  Integer GetIndex() const override;
  void SetIndex(Integer AValue) override;

 protected:
  void SetParentComponent(TComponent* AParent) override;
  void Changed();

 private:
  bool FEnabled = true;
  TChartAxisTransformations* FTransformations = nullptr;
};

class TChartAxisTransformations : public TComponent {
  VP_CLASS(TChartAxisTransformations, TComponent)
 public:
  explicit TChartAxisTransformations(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;
  const std::vector<TAxisTransform*>& List() const { return FList; }
  Double AxisToGraph(Double AX) const;
  Double GraphToAxis(Double AX) const;
  // Lets auto-scaling transforms see the range of the data.
  void UpdateBounds(Double AMin, Double AMax) const;
  void Changed();

  // --- Used by transforms and axes ---
  void AddTransform(TAxisTransform* AT);
  void RemoveTransform(TAxisTransform* AT);
  void MoveTransform(TAxisTransform* AT, Integer AIndex);
  void AddAxis(TChartAxis* AAxis);
  void RemoveAxis(TChartAxis* AAxis);

 private:
  std::vector<TAxisTransform*> FList;
  std::vector<TChartAxis*> FAxes;
};

// graph = axis · Scale + Offset
class TLinearAxisTransform : public TAxisTransform {
  VP_CLASS(TLinearAxisTransform, TAxisTransform)
 public:
  explicit TLinearAxisTransform(TComponent* AOwner) : TAxisTransform(AOwner) {}
  static void Publish(TPublisher& P);
  Double AxisToGraph(Double AX) override { return AX * Scale + Offset; }
  Double GraphToAxis(Double AX) override { return Scale == 0 ? AX : (AX - Offset) / Scale; }
  Double Offset = 0;
  Double Scale = 1;
};

// The data range mapped onto MinValue .. MaxValue.
class TAutoScaleAxisTransform : public TAxisTransform {
  VP_CLASS(TAutoScaleAxisTransform, TAxisTransform)
 public:
  explicit TAutoScaleAxisTransform(TComponent* AOwner) : TAxisTransform(AOwner) {}
  static void Publish(TPublisher& P);
  Double AxisToGraph(Double AX) override { return AX * FScale + FOffset; }
  Double GraphToAxis(Double AX) override { return FScale == 0 ? AX : (AX - FOffset) / FScale; }
  void UpdateBounds(Double& AMin, Double& AMax) override;
  Double MinValue = 0;
  Double MaxValue = 1;

 private:
  Double FScale = 1, FOffset = 0;
};

// graph = log of the value to Base; values not above 0 have no place.
class TLogarithmAxisTransform : public TAxisTransform {
  VP_CLASS(TLogarithmAxisTransform, TAxisTransform)
 public:
  explicit TLogarithmAxisTransform(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Double AxisToGraph(Double AX) override;
  Double GraphToAxis(Double AX) override;
  Double Base;
};

// The script's events do the transformation; an event that assigns nothing
// leaves the value as it was.
class TUserDefinedAxisTransform : public TAxisTransform {
  VP_CLASS(TUserDefinedAxisTransform, TAxisTransform)
 public:
  explicit TUserDefinedAxisTransform(TComponent* AOwner) : TAxisTransform(AOwner) {}
  static void Publish(TPublisher& P);
  Double AxisToGraph(Double AX) override;
  Double GraphToAxis(Double AX) override;
  TTransformEvent OnAxisToGraph;
  TTransformEvent OnGraphToAxis;
};
