#pragma once

#include <vector>

#include <nlohmann/json.hpp>

namespace Tools {

// A list wrapped in an object, so it can be stored where only a JSON object is accepted:
// {"list":[...]}.
template <typename T>
struct SerializableList {
    std::vector<T> list;

    bool operator==(const SerializableList&) const = default;
};

template <typename T>
void to_json(nlohmann::json& j, const SerializableList<T>& value) {
    j = nlohmann::json{{"list", value.list}};
}

template <typename T>
void from_json(const nlohmann::json& j, SerializableList<T>& value) {
    j.at("list").get_to(value.list);
}

}  // namespace Tools
