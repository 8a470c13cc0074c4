local V3, Q = Vector3, Quaternion
local parent = GameObject.Create('P'):GetTransform()
parent.localPosition = V3(10, 0, 0)
parent.localRotation = Q.Euler(0, 90, 0)
parent.localScale = V3(2, 2, 2)

local moved = GameObject.Create('Moved'):GetTransform()
moved.localPosition = V3(1, 0, 0)
moved:SetParent(parent, false)  -- local values stay: the object moves with its parent

local stays = GameObject.Create('Stays'):GetTransform()
stays.position = V3(1, 0, 0)
stays:SetParent(parent)  -- world values stay

local grandchild = GameObject.Create('G', stays:GetGameObject()):GetTransform()
grandchild.localPosition = V3(0, 0, 2)

local cycle = pcall(function() parent:SetParent(grandchild) end)
local cases = {
  {'without keep-world: local stays', moved.localPosition, V3(1, 0, 0)},
  {'without keep-world: world follows', moved.position, V3(10, 0, -2)},
  {'with keep-world: world stays', stays.position, V3(1, 0, 0)},
  {'with keep-world: local recomputed', stays.localPosition, V3(0, 0, -4.5)},
  {'with keep-world: rotation stays', stays.rotation * V3(0, 0, 1), V3(0, 0, 1)},
  {'with keep-world: local rotation', stays.localEulerAngles, V3(0, 270, 0), 1e-3},
  {'with keep-world: scale stays', stays.lossyScale, V3(1, 1, 1)},
  {'grandchild world', grandchild.position, V3(1, 0, 2)},
  {'child count', parent.childCount, 2},
  {'child by index', parent:GetChild(1) == stays, true},
  {'child by path', parent:Find('Stays/G') == grandchild, true},
  {'missing path', parent:Find('Nope') == nil, true},
  {'parent', grandchild.parent == stays, true},
  {'no cycle', cycle, false},
  {'same transform on demand', moved:GetGameObject():GetTransform() == moved, true},
}
stays:SetParent(nil)
cases[#cases + 1] = {'back to the roots keeps the world', stays.position, V3(1, 0, 0)}
cases[#cases + 1] = {'root parent', stays.parent == nil, true}
return check_cases(cases)
