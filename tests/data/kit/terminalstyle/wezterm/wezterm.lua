-- Stands in for WezTerm's Lua module when the dump script runs under plain lua5.4.
local M = { color = {} }

function M.color.get_builtin_schemes()
  return {
    ['Builtin Dark'] = { background = '#101010', foreground = 'red', ansi = { '#000000', '#111111' } },
    ['Builtin Light'] = { background = '#fefefe' },
  }
end

function M.font(name)
  return { font = { { family = name, weight = 'Regular' } } }
end

local function encode(value)
  local kind = type(value)
  if kind == 'string' then
    return '"' .. value:gsub('[%c"\\]', function(c) return string.format('\\u%04x', c:byte()) end) .. '"'
  elseif kind == 'number' or kind == 'boolean' then
    return tostring(value)
  elseif kind == 'table' then
    local parts = {}
    if #value > 0 then
      for _, item in ipairs(value) do parts[#parts + 1] = encode(item) end
      return '[' .. table.concat(parts, ',') .. ']'
    end
    for key, item in pairs(value) do parts[#parts + 1] = encode(tostring(key)) .. ':' .. encode(item) end
    return '{' .. table.concat(parts, ',') .. '}'
  end
  return 'null'
end

M.json_encode = encode
return M
