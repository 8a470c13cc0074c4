/*
 * Keeps a material's named colours and floats in one descriptor and converts that descriptor to
 * and from JSON text. The text form goes through MaterialRecord, where a colour is a plain array
 * of floats: ToPayload fills a record and writes it, FromPayload reads one and checks it before
 * building a descriptor.
 */
#include "engine/assets/material.h"

#include <cmath>

#include "engine/assets/shader.h"
#include "engine/json/json.h"

namespace nuvo {
namespace {

struct MaterialRecord {
  std::string shader;
  std::map<std::string, std::vector<float>> colors;  // name -> [r, g, b, a]
  std::map<std::string, float> floats;
  NUVO_JSON_FIELDS(MaterialRecord, shader, colors, floats)
};

}  // namespace

// The shader is only read for its name during construction; no pointer to it is kept. A null
// shader leaves both names empty.
Material::Material(const Shader* shader) : Object(shader != nullptr ? shader->Name() : std::string()) {
  if (shader != nullptr) descriptor_.shader = shader->Name();
}

Material::Material(MaterialDescriptor descriptor, std::string name)
    : Object(std::move(name)), descriptor_(std::move(descriptor)) {}

void Material::SetColor(std::string_view property, const Color& color) {
  descriptor_.colors.insert_or_assign(std::string(property), color);
}

Color Material::GetColor(std::string_view property) const {
  const auto it = descriptor_.colors.find(std::string(property));
  return it != descriptor_.colors.end() ? it->second : Color{};
}

void Material::SetFloat(std::string_view property, float value) {
  descriptor_.floats.insert_or_assign(std::string(property), value);
}

float Material::GetFloat(std::string_view property) const {
  const auto it = descriptor_.floats.find(std::string(property));
  return it != descriptor_.floats.end() ? it->second : 0.0f;
}

// Colours and floats live in separate maps, so one name may be in both; either is enough here.
bool Material::HasProperty(std::string_view property) const {
  const std::string key(property);
  return descriptor_.colors.contains(key) || descriptor_.floats.contains(key);
}

std::string Material::ToPayload(const MaterialDescriptor& descriptor) {
  MaterialRecord record;
  record.shader = descriptor.shader;
  for (const auto& [name, c] : descriptor.colors) record.colors[name] = {c.r, c.g, c.b, c.a};
  record.floats = descriptor.floats;
  return Json::Write(record);
}

std::optional<MaterialDescriptor> Material::FromPayload(std::string_view text, std::string* error) {
  std::string reason;
  const std::optional<MaterialRecord> record = Json::Read<MaterialRecord>(text, &reason);
  if (!record) {
    if (error != nullptr) *error = "material is not a JSON object" + (reason.empty() ? "" : ": " + reason);
    return std::nullopt;
  }
  MaterialDescriptor out;
  out.shader = record->shader;
  for (const auto& [name, c] : record->colors) {
    // The record accepts an array of any length, so the count is checked before c[0] to c[3] are
    // read. A colour of [1, 0, 0] fails the whole material instead of getting a default alpha.
    if (c.size() != 4) {
      if (error != nullptr) *error = "material colour \"" + name + "\" does not have four components";
      return std::nullopt;
    }
    out.colors[name] = Color{c[0], c[1], c[2], c[3]};
  }
  out.floats = record->floats;
  return out;
}

}  // namespace nuvo
