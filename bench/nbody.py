import math
def main():
    N = 5
    STEPS = 100000
    SOLAR_MASS = 39.47841760435743
    DPY = 365.24
    x = [0.0, 4.84143144246472090e+00, 8.34336671824457987e+00, 1.28943695621391310e+01, 1.53796971148509165e+01]
    y = [0.0, -1.16032004402742839e+00, 4.12479856412430479e+00, -1.51111514016986312e+01, -2.59193146099879641e+01]
    z = [0.0, -1.03622044471123109e-01, -4.03523417114321381e-01, -2.23307578892655734e-01, 1.79258772950371181e-01]
    vx = [0.0, 1.66007664274403694e-03 * DPY, -2.76742510726862411e-03 * DPY, 2.96460137564761618e-03 * DPY, 2.68067772490389322e-03 * DPY]
    vy = [0.0, 7.69901118419740425e-03 * DPY, 4.99852801234917238e-03 * DPY, 2.37847173959480950e-03 * DPY, 1.62824170038242295e-03 * DPY]
    vz = [0.0, -6.90460016972063023e-05 * DPY, 2.30417297573763929e-05 * DPY, -2.96589568540237556e-05 * DPY, -9.51592254519715870e-05 * DPY]
    mass = [SOLAR_MASS, 9.54791938424326609e-04 * SOLAR_MASS, 2.85885980666130812e-04 * SOLAR_MASS,
            4.36624404335156298e-05 * SOLAR_MASS, 5.15138902046611451e-05 * SOLAR_MASS]
    px = py = pz = 0.0
    for k in range(N):
        px = px + vx[k] * mass[k]
        py = py + vy[k] * mass[k]
        pz = pz + vz[k] * mass[k]
    vx[0] = -px / SOLAR_MASS
    vy[0] = -py / SOLAR_MASS
    vz[0] = -pz / SOLAR_MASS
    sqrt = math.sqrt

    def energy():
        e = 0.0
        for k in range(N):
            e = e + 0.5 * mass[k] * (vx[k] * vx[k] + vy[k] * vy[k] + vz[k] * vz[k])
            for j in range(k + 1, N):
                dx = x[k] - x[j]
                dy = y[k] - y[j]
                dz = z[k] - z[j]
                e = e - mass[k] * mass[j] / sqrt(dx * dx + dy * dy + dz * dz)
        return e

    def advance(dt):
        for k in range(N):
            mk = mass[k]
            for j in range(k + 1, N):
                dx = x[k] - x[j]
                dy = y[k] - y[j]
                dz = z[k] - z[j]
                d2 = dx * dx + dy * dy + dz * dz
                mag = dt / (d2 * sqrt(d2))
                mj = mass[j] * mag
                vx[k] = vx[k] - dx * mj
                vy[k] = vy[k] - dy * mj
                vz[k] = vz[k] - dz * mj
                mj = mk * mag
                vx[j] = vx[j] + dx * mj
                vy[j] = vy[j] + dy * mj
                vz[j] = vz[j] + dz * mj
        for k in range(N):
            x[k] = x[k] + dt * vx[k]
            y[k] = y[k] + dt * vy[k]
            z[k] = z[k] + dt * vz[k]

    print("%.9f" % energy())
    for i in range(STEPS):
        advance(0.01)
    print("%.9f" % energy())

main()
