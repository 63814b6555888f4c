program nbody;
{$mode objfpc}
// Free Pascal peer of nbody.pas (fpc -O2): the n-body simulation of the
// Jovian planets (5 bodies, 100 000 steps of 0.01) over arrays of Doubles.
const
  N = 5;
  Steps = 100000;
  SolarMass = 39.47841760435743;  // 4 * pi * pi
  DaysPerYear = 365.24;
var
  x, y, z, vx, vy, vz, mass: array[0..4] of Double;
  i: Integer;

procedure Init;
var
  px, py, pz: Double;
  k: Integer;
begin
  x[0] := 0; y[0] := 0; z[0] := 0; vx[0] := 0; vy[0] := 0; vz[0] := 0;
  mass[0] := SolarMass;
  x[1] := 4.84143144246472090e+00; y[1] := -1.16032004402742839e+00; z[1] := -1.03622044471123109e-01;
  vx[1] := 1.66007664274403694e-03 * DaysPerYear; vy[1] := 7.69901118419740425e-03 * DaysPerYear;
  vz[1] := -6.90460016972063023e-05 * DaysPerYear; mass[1] := 9.54791938424326609e-04 * SolarMass;
  x[2] := 8.34336671824457987e+00; y[2] := 4.12479856412430479e+00; z[2] := -4.03523417114321381e-01;
  vx[2] := -2.76742510726862411e-03 * DaysPerYear; vy[2] := 4.99852801234917238e-03 * DaysPerYear;
  vz[2] := 2.30417297573763929e-05 * DaysPerYear; mass[2] := 2.85885980666130812e-04 * SolarMass;
  x[3] := 1.28943695621391310e+01; y[3] := -1.51111514016986312e+01; z[3] := -2.23307578892655734e-01;
  vx[3] := 2.96460137564761618e-03 * DaysPerYear; vy[3] := 2.37847173959480950e-03 * DaysPerYear;
  vz[3] := -2.96589568540237556e-05 * DaysPerYear; mass[3] := 4.36624404335156298e-05 * SolarMass;
  x[4] := 1.53796971148509165e+01; y[4] := -2.59193146099879641e+01; z[4] := 1.79258772950371181e-01;
  vx[4] := 2.68067772490389322e-03 * DaysPerYear; vy[4] := 1.62824170038242295e-03 * DaysPerYear;
  vz[4] := -9.51592254519715870e-05 * DaysPerYear; mass[4] := 5.15138902046611451e-05 * SolarMass;
  // The sun's momentum balances the planets'.
  px := 0; py := 0; pz := 0;
  for k := 0 to N - 1 do begin
    px := px + vx[k] * mass[k];
    py := py + vy[k] * mass[k];
    pz := pz + vz[k] * mass[k];
  end;
  vx[0] := -px / SolarMass;
  vy[0] := -py / SolarMass;
  vz[0] := -pz / SolarMass;
end;

function Energy: Double;
var
  e, dx, dy, dz: Double;
  k, j: Integer;
begin
  e := 0;
  for k := 0 to N - 1 do begin
    e := e + 0.5 * mass[k] * (vx[k] * vx[k] + vy[k] * vy[k] + vz[k] * vz[k]);
    for j := k + 1 to N - 1 do begin
      dx := x[k] - x[j];
      dy := y[k] - y[j];
      dz := z[k] - z[j];
      e := e - mass[k] * mass[j] / Sqrt(dx * dx + dy * dy + dz * dz);
    end;
  end;
  Result := e;
end;

procedure Advance(dt: Double);
var
  dx, dy, dz, d2, mag, mk, mj: Double;
  k, j: Integer;
begin
  for k := 0 to N - 1 do begin
    mk := mass[k];
    for j := k + 1 to N - 1 do begin
      dx := x[k] - x[j];
      dy := y[k] - y[j];
      dz := z[k] - z[j];
      d2 := dx * dx + dy * dy + dz * dz;
      mag := dt / (d2 * Sqrt(d2));
      mj := mass[j] * mag;
      vx[k] := vx[k] - dx * mj;
      vy[k] := vy[k] - dy * mj;
      vz[k] := vz[k] - dz * mj;
      mj := mk * mag;
      vx[j] := vx[j] + dx * mj;
      vy[j] := vy[j] + dy * mj;
      vz[j] := vz[j] + dz * mj;
    end;
  end;
  for k := 0 to N - 1 do begin
    x[k] := x[k] + dt * vx[k];
    y[k] := y[k] + dt * vy[k];
    z[k] := z[k] + dt * vz[k];
  end;
end;

begin
  Init;
  WriteLn(Energy():0:9);
  for i := 1 to Steps do Advance(0.01);
  WriteLn(Energy():0:9);
end.
