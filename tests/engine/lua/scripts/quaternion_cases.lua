local Q, V3 = Quaternion, Vector3
local s = math.sqrt(0.5)
return check_cases {
  {'yaw 90 turns forward to right', Q.Euler(0, 90, 0) * V3(0, 0, 1), V3(1, 0, 0)},
  {'pitch 90 turns up to forward', Q.Euler(90, 0, 0) * V3(0, 1, 0), V3(0, 0, 1)},
  {'roll 90 turns right to up', Q.Euler(0, 0, 90) * V3(1, 0, 0), V3(0, 1, 0)},
  {'x applies before y', Q.Euler(90, 90, 0) * V3(0, 0, 1), V3(0, -1, 0)},
  {'euler from a vector', Q.Euler(V3(0, 90, 0)) * V3(0, 0, 1), V3(1, 0, 0)},
  {'angle axis 180', Q.AngleAxis(180, V3(0, 2, 0)), Q(0, 1, 0, 0)},
  {'angle axis zero axis', Q.AngleAxis(90, V3.zero), Q.identity},
  {'inverse undoes', Q.Inverse(Q.Euler(0, 90, 0)) * V3(1, 0, 0), V3(0, 0, 1)},
  {'compose', (Q.Euler(0, 90, 0) * Q.Euler(0, 90, 0)) * V3(0, 0, 1), V3(0, 0, -1)},
  {'euler angles back', Q.Euler(30, 45, 60).eulerAngles, V3(30, 45, 60), 1e-3},
  {'negative angle wraps', Q.Euler(-30, 0, 0).eulerAngles, V3(330, 0, 0), 1e-3},
  {'straight up', Q.Euler(90, 40, 0).eulerAngles, V3(90, 40, 0), 1e-2},
  {'slerp half way', Q.Slerp(Q.identity, Q.Euler(0, 90, 0), 0.5) * V3(0, 0, 1), V3(s, 0, s)},
  {'slerp shorter arc', Q.Slerp(Q.identity, Q(0, -s, 0, -s), 1) * V3(0, 0, 1), V3(1, 0, 0)},
  {'angle between', Q.Angle(Q.identity, Q.Euler(0, 90, 0)), 90, 1e-2},
  {'identity equals', Q.identity == Q(0, 0, 0, 1), true},
}
