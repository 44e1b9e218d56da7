"""Exact transcription of the library's RatioApprox: the best fraction with a bounded
denominator by continued fractions, step by step (Python floats are IEEE doubles and
Python integers are unbounded, so the result is bit-exact). Shared by the golden-value
generator and the frequency-hop check."""
import math

U32_MAX = 2**32 - 1
U64_MAX = 2**64 - 1
I64_MAX = 2**63 - 1


def ratio_approx(x, max_den, t_max):
    """Returns (num, den, sign) or None when the result does not fit t_max."""
    sign = -1 if x < 0 else 1
    ax = abs(x)
    r = ax
    if ax >= 2.0**64:
        return None
    limit = min(float(I64_MAX), float(t_max))
    max_den_f = float(max_den)
    if max_den_f > limit:
        max_den_f = limit
    max_den_i = int(max_den_f)
    h, k, hp, kp = 1, 0, 0, 1
    while True:
        a = float(math.floor(r))
        if float(k) * a + float(kp) > max_den_f:
            break
        ai = int(a)
        h, k, hp, kp = h * ai + hp, k * ai + kp, h, k
        if a == r:
            break
        r = 1.0 / (r - a)
        if not (r <= limit):
            break
    t = (max_den_i - kp) // k
    h2, k2 = h * t + hp, k * t + kp
    d1 = abs(ax - float(h) / float(k))
    d2 = abs(ax - float(h2) / float(k2))
    num, den = (h2, k2) if d2 < d1 else (h, k)
    if num > t_max or den > t_max:
        return None
    g = math.gcd(num, den)
    num, den = num // g, den // g
    if num == 0:
        den, sign = 1, 1
    return num, den, sign
