-- Shared by the value-type case tables: each case is {label, got, want[, tolerance]}. Numbers and
-- values with x, y, z (and w) compare within the tolerance, anything else with ==. Returns the
-- failures as lines of text (empty when every case holds).
local function components(v)
  if type(v) == 'number' then return {v} end
  local ok, x = pcall(function() return v.x end)
  if not ok or type(x) ~= 'number' then return nil end
  local out = {v.x, v.y}
  local okz, z = pcall(function() return v.z end)
  if okz and type(z) == 'number' then out[#out + 1] = z end
  local okw, w = pcall(function() return v.w end)
  if okw and type(w) == 'number' then out[#out + 1] = w end
  return out
end

function check_cases(cases)
  local failures = {}
  for _, case in ipairs(cases) do
    local label, got, want, tolerance = case[1], case[2], case[3], case[4] or 1e-4
    local a, b = components(got), components(want)
    local same
    if a and b and #a == #b then
      same = true
      for i = 1, #a do
        if math.abs(a[i] - b[i]) > tolerance then same = false end
      end
    else
      same = got == want
    end
    if not same then failures[#failures + 1] = label .. ': got ' .. tostring(got) .. ', want ' .. tostring(want) end
  end
  return table.concat(failures, '\n')
end
