local M, Q, V3, V4 = Matrix4x4, Quaternion, Vector3, Vector4
local trs = M.TRS(V3(1, 0, 0), Q.Euler(0, 90, 0), V3(2, 1, 1))
local product = trs * trs.inverse
local ok, err = pcall(function() return trs:Get(4, 0) end)
return check_cases {
  {'trs scale then move', M.TRS(V3(1, 2, 3), Q.identity, V3(2, 2, 2)):MultiplyPoint(V3(1, 1, 1)), V3(3, 4, 5)},
  {'trs scale, turn, move', trs:MultiplyPoint(V3(1, 0, 0)), V3(1, 0, -2)},
  {'vectors ignore the move', M.TRS(V3(5, 5, 5), Q.identity, V3(1, 1, 1)):MultiplyVector(V3(1, 0, 0)), V3(1, 0, 0)},
  {'vectors turn', M.TRS(V3.zero, Q.Euler(0, 90, 0), V3(1, 1, 1)):MultiplyVector(V3(0, 0, 1)), V3(1, 0, 0)},
  {'inverse undoes', trs.inverse:MultiplyPoint(V3(1, 0, -2)), V3(1, 0, 0)},
  {'times inverse: diagonal', product:GetRow(0), V4(1, 0, 0, 0)},
  {'times inverse: last column', product:GetColumn(3), V4(0, 0, 0, 1)},
  {'times a vector4', trs * V4(1, 0, 0, 1), V4(1, 0, -2, 1)},
  {'identity', M.identity:Get(2, 2), 1},
  {'singular inverse is zero', M.zero.inverse == M.zero, true},
  {'row out of range', ok, false},
  {'row out of range text', tostring(err):find('Matrix4x4.Get: row 4 out of range', 1, true) ~= nil, true},
}
