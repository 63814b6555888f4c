// CONVERT: a number from one unit of measure to another of its kind, with
// the units, groups and prefixes Gnumeric knows.  A unit is a name of the
// table, or one with a metric prefix before it (Y Z E P T G M k h e d c m
// u n p f a z y; "e" is ten: Gnumeric reads no "da"), or bit and byte with
// a binary prefix (ki Mi Gi Ti Pi Ei Zi Yi).  The units of time and of
// temperature take no prefix.  The prefix multiplies the unit as it stands,
// squared and cubed units too ("cm2" is 0.01 m2, as in Gnumeric).  An
// unknown first unit is #N/A; a second unit unknown or of another kind is
// #NUM!, as is one unit with a binary prefix against one with a metric
// prefix.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/sheet/fpcalc_math.h"

namespace fpcalc_math {

namespace {

using fpcalc_array::ToNumber;
using fpcalc_array::ToText;

enum TConvertKind {
  ckMass, ckDistance, ckTime, ckPressure, ckForce, ckEnergy, ckPower, ckMagnetism, ckTemperature,
  ckVolume, ckArea, ckInformation, ckSpeed, ckNoKind
};

struct TConvertUnit {
  const char* Name;
  TConvertKind Kind;
  Double Factor;  // in the kind's first unit (temperatures: see ConvertToKelvin)
};

// The factors as Gnumeric holds them (its older definitions of the erg,
// the calories, the atmosphere and the pound-force included).
const TConvertUnit kConvertUnits[] = {
    {"g", ckMass, 1},
    {"sg", ckMass, 14593.842417937898},
    {"lbm", ckMass, 453.59237},
    {"u", ckMass, 1.6605310046046524e-24},
    {"ozm", ckMass, 28.349523125},
    {"grain", ckMass, 0.06479891},
    {"cwt", ckMass, 45359.237},
    {"shweight", ckMass, 45359.237},
    {"uk_cwt", ckMass, 50802.34544},
    {"lcwt", ckMass, 50802.34544},
    {"stone", ckMass, 6350.29318},
    {"ton", ckMass, 907184.74},
    {"uk_ton", ckMass, 1016046.9088},
    {"LTON", ckMass, 1016046.9088},
    {"brton", ckMass, 1016046.9088},
    {"m", ckDistance, 1},
    {"mi", ckDistance, 1609.344},
    {"Nmi", ckDistance, 1852},
    {"in", ckDistance, 0.0254},
    {"ft", ckDistance, 0.3048},
    {"yd", ckDistance, 0.9144},
    {"ang", ckDistance, 1e-10},
    {"ell", ckDistance, 1.143},
    {"ly", ckDistance, 9460730472580800},
    {"parsec", ckDistance, 30856776000000000},
    {"pc", ckDistance, 30856776000000000},
    {"Pica", ckDistance, 0.0254 / 72},
    {"Picapt", ckDistance, 0.0254 / 72},
    {"pica", ckDistance, 0.0254 / 6},
    {"survey_mi", ckDistance, 1609.347218694},
    {"yr", ckTime, 31557600},
    {"day", ckTime, 86400},
    {"hr", ckTime, 3600},
    {"mn", ckTime, 60},
    {"sec", ckTime, 1},
    {"Pa", ckPressure, 1},
    {"atm", ckPressure, 101324.99658281448},
    {"mmHg", ckPressure, 133.3223639247559},
    {"psi", ckPressure, 6894.757280343134},
    {"N", ckForce, 1},
    {"dyn", ckForce, 1e-5},
    {"lbf", ckForce, 4.448221993180306},
    {"pond", ckForce, 9806.805923310778},
    {"J", ckEnergy, 1},
    {"e", ckEnergy, 1.0000004807002311e-07},
    {"c", ckEnergy, 4.183991021925121},
    {"cal", ckEnergy, 4.1867948398641195},
    {"eV", ckEnergy, 1.609114021819586e-19},
    {"HPh", ckEnergy, 2684523.6},
    {"Wh", ckEnergy, 3600},
    {"flb", ckEnergy, 0.042140000322337286},
    {"BTU", ckEnergy, 1055.0582128368933},
    {"W", ckPower, 1},
    {"HP", ckPower, 745.701},
    {"PS", ckPower, 735.49875},
    {"T", ckMagnetism, 1},
    {"ga", ckMagnetism, 1e-4},
    {"K", ckTemperature, 0},
    {"C", ckTemperature, 0},
    {"F", ckTemperature, 0},
    {"Rank", ckTemperature, 0},
    {"Reau", ckTemperature, 0},
    {"l", ckVolume, 1},
    {"L", ckVolume, 1},
    {"lt", ckVolume, 1},
    {"tsp", ckVolume, 0.004928921593749999},
    {"tspm", ckVolume, 0.005},
    {"tbs", ckVolume, 0.014786764781249998},
    {"oz", ckVolume, 0.029573529562499996},
    {"cup", ckVolume, 0.23658823649999997},
    {"pt", ckVolume, 0.47317647299999993},
    {"us_pt", ckVolume, 0.47317647299999993},
    {"uk_pt", ckVolume, 0.56826125},
    {"qt", ckVolume, 0.9463529459999999},
    {"uk_qt", ckVolume, 2.273045},
    {"gal", ckVolume, 3.7854117839999994},
    {"uk_gal", ckVolume, 4.54609},
    {"ang3", ckVolume, 1e-27},
    {"ang^3", ckVolume, 1e-27},
    {"barrel", ckVolume, 158.98729492799995},
    {"bushel", ckVolume, 35.23915537961279},
    {"ft3", ckVolume, 28.316846592},
    {"ft^3", ckVolume, 28.316846592},
    {"in3", ckVolume, 0.016387064},
    {"in^3", ckVolume, 0.016387064},
    {"ly3", ckVolume, 8.467866646237152e+50},
    {"ly^3", ckVolume, 8.467866646237152e+50},
    {"m3", ckVolume, 1000},
    {"m^3", ckVolume, 1000},
    {"mi3", ckVolume, 4168181825440.5796},
    {"mi^3", ckVolume, 4168181825440.5796},
    {"yd3", ckVolume, 764.554857984},
    {"yd^3", ckVolume, 764.554857984},
    {"Nmi3", ckVolume, 6352182208000},
    {"Nmi^3", ckVolume, 6352182208000},
    {"Pica3", ckVolume, 4.390395661865569e-08},
    {"Pica^3", ckVolume, 4.390395661865569e-08},
    {"Picapt3", ckVolume, 4.390395661865569e-08},
    {"Picapt^3", ckVolume, 4.390395661865569e-08},
    {"GRT", ckVolume, 2831.6846592},
    {"regton", ckVolume, 2831.6846592},
    {"MTON", ckVolume, 1132.67386368},
    {"m2", ckArea, 1},
    {"m^2", ckArea, 1},
    {"uk_acre", ckArea, 4046.8564224},
    {"us_acre", ckArea, 4046.872609874252},
    {"ang2", ckArea, 1e-20},
    {"ang^2", ckArea, 1e-20},
    {"ar", ckArea, 100},
    {"ft2", ckArea, 0.09290304},
    {"ft^2", ckArea, 0.09290304},
    {"ha", ckArea, 10000},
    {"in2", ckArea, 0.00064516},
    {"in^2", ckArea, 0.00064516},
    {"ly2", ckArea, 8.950542107481893e+31},
    {"ly^2", ckArea, 8.950542107481893e+31},
    {"Morgen", ckArea, 2500},
    {"mi2", ckArea, 2589988.110336},
    {"mi^2", ckArea, 2589988.110336},
    {"Nmi2", ckArea, 3429904},
    {"Nmi^2", ckArea, 3429904},
    {"Pica2", ckArea, 1.2445216049382715e-07},
    {"Pica^2", ckArea, 1.2445216049382715e-07},
    {"Picapt2", ckArea, 1.2445216049382715e-07},
    {"Picapt^2", ckArea, 1.2445216049382715e-07},
    {"yd2", ckArea, 0.83612736},
    {"yd^2", ckArea, 0.83612736},
    {"bit", ckInformation, 1},
    {"byte", ckInformation, 8},
    {"m/s", ckSpeed, 1},
    {"m/sec", ckSpeed, 1},
    {"m/h", ckSpeed, 1 / 3600.0},
    {"m/hr", ckSpeed, 1 / 3600.0},
    {"mph", ckSpeed, 0.44704},
    {"kn", ckSpeed, 1852 / 3600.0},
    {"admkn", ckSpeed, 0.5147733333333333},
    // Known to Gnumeric but of no kind: every conversion with it is #NUM!.
    {"Torr", ckNoKind, 0},
};

struct TConvertPrefix {
  const char* Name;
  Double Factor;
};
const TConvertPrefix kConvertPrefixes[] = {
    {"Y", 1e24}, {"Z", 1e21}, {"E", 1e18}, {"P", 1e15}, {"T", 1e12}, {"G", 1e9},   {"M", 1e6},
    {"k", 1e3},  {"h", 1e2},  {"e", 1e1},  {"d", 1e-1}, {"c", 1e-2}, {"m", 1e-3},  {"u", 1e-6},
    {"n", 1e-9}, {"p", 1e-12}, {"f", 1e-15}, {"a", 1e-18}, {"z", 1e-21}, {"y", 1e-24}};
const TConvertPrefix kConvertBinaryPrefixes[] = {{"ki", 0x1p10}, {"Mi", 0x1p20}, {"Gi", 0x1p30}, {"Ti", 0x1p40},
                                                 {"Pi", 0x1p50}, {"Ei", 0x1p60}, {"Zi", 0x1p70}, {"Yi", 0x1p80}};

const TConvertUnit* ConvertUnitNamed(const std::string& AName) {
  for (const TConvertUnit& u : kConvertUnits)
    if (AName == u.Name) return &u;
  return nullptr;
}

// The unit of a name and the factor of its prefix (APrefix: 0 none, 1
// metric, 2 binary); nullptr for none.
const TConvertUnit* ConvertUnitOf(const std::string& AName, Double& AFactor, int& APrefix) {
  AFactor = 1;
  APrefix = 0;
  if (const TConvertUnit* u = ConvertUnitNamed(AName)) return u;
  for (const TConvertPrefix& p : kConvertBinaryPrefixes) {
    if (AName.compare(0, 2, p.Name) != 0) continue;
    const TConvertUnit* u = ConvertUnitNamed(AName.substr(2));
    if (u && u->Kind == ckInformation) {
      AFactor = p.Factor;
      APrefix = 2;
      return u;
    }
  }
  if (AName.size() < 2) return nullptr;
  for (const TConvertPrefix& p : kConvertPrefixes) {
    if (AName[0] != p.Name[0]) continue;
    const TConvertUnit* u = ConvertUnitNamed(AName.substr(1));
    if (u && u->Kind != ckTime && u->Kind != ckTemperature) {
      AFactor = p.Factor;
      APrefix = 1;
      return u;
    }
  }
  return nullptr;
}

Double ConvertToKelvin(const std::string& AName, Double X) {
  if (AName == "C") return X + 273.15;
  if (AName == "F") return (X - 32) * 5 / 9 + 273.15;
  if (AName == "Rank") return X * 5 / 9;
  if (AName == "Reau") return X * 1.25 + 273.15;
  return X;
}
Double ConvertFromKelvin(const std::string& AName, Double K) {
  if (AName == "C") return K - 273.15;
  if (AName == "F") return (K - 273.15) * 9 / 5 + 32;
  if (AName == "Rank") return K * 9 / 5;
  if (AName == "Reau") return (K - 273.15) * 0.8;
  return K;
}

}  // namespace

TMathOutcome ConvertFunction(const std::string& AName, const std::vector<TVal>& AArgs, fpcalc_stat::TStatHost& AHost,
                             TVal& AResult) {
  if (AName != "CONVERT") return TMathOutcome::NotMathematical;
  if (AArgs.size() != 3) return TMathOutcome::NotCalculated;
  TsErrorValue err = errOK;
  Double x;
  const TVal from = AHost.Scalar(AArgs[1]), to = AHost.Scalar(AArgs[2]);
  if (!ToNumber(AHost.Scalar(AArgs[0]), x, err)) {
    AResult = TVal::Err(err);
    return TMathOutcome::Done;
  }
  for (const TVal* v : {&from, &to})
    if (v->IsErr()) {
      AResult = *v;
      return TMathOutcome::Done;
    }
  const std::string fromName = ToText(from), toName = ToText(to);
  Double fromPrefix, toPrefix;
  int fromKind, toKind;
  const TConvertUnit* a = ConvertUnitOf(fromName, fromPrefix, fromKind);
  if (!a) {
    AResult = TVal::Err(errArgError);
    return TMathOutcome::Done;
  }
  const TConvertUnit* b = ConvertUnitOf(toName, toPrefix, toKind);
  // (A binary prefix against a metric one is #NUM! in Gnumeric.)
  if (!b || b->Kind != a->Kind || a->Kind == ckNoKind || fromKind + toKind == 3) {
    AResult = TVal::Err(errOverflow);
    return TMathOutcome::Done;
  }
  Double r;
  if (a->Kind == ckTemperature)
    r = ConvertFromKelvin(b->Name, ConvertToKelvin(a->Name, x));
  else
    r = x * fromPrefix * a->Factor / (toPrefix * b->Factor);
  AResult = std::isfinite(r) ? TVal::Num(r) : TVal::Err(errOverflow);
  return TMathOutcome::Done;
}

}  // namespace fpcalc_math
