/*
 * Pins the JSON form of a list wrapper: an object whose "list" key holds the elements, with an
 * empty list still written as an empty array. Reading back needs that key and elements of the
 * right type.
 */
#include "foundation/SerializableList.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Tools::SerializableList;

TEST(SerializableList, StartsEmpty) {
    EXPECT_TRUE(SerializableList<int>{}.list.empty());
}

TEST(SerializableList, WritesCompactObject) {
    const SerializableList<int> values{{12, -7}};
    EXPECT_EQ(nlohmann::json(values).dump(), R"({"list":[12,-7]})");
    EXPECT_EQ(nlohmann::json(SerializableList<int>{}).dump(), R"({"list":[]})");
    EXPECT_EQ(nlohmann::json(SerializableList<std::string>{{"a", "b"}}).dump(), R"({"list":["a","b"]})");
}

TEST(SerializableList, ReadsBack) {
    const auto values = nlohmann::json::parse(R"({ "list": [12, -7] })").get<SerializableList<int>>();
    EXPECT_EQ(values.list, (std::vector<int>{12, -7}));
}

TEST(SerializableList, RejectsObjectsWithoutList) {
    // The expected type is the base of nlohmann's exceptions, so a missing key and a wrongly typed
    // element may raise different errors.
    EXPECT_THROW(nlohmann::json::parse(R"({"items":[1]})").get<SerializableList<int>>(),
                 nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse(R"({"list":["x"]})").get<SerializableList<int>>(),
                 nlohmann::json::exception);
}

}  // namespace
