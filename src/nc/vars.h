#pragma once
// Vars: a keyed collection of named values. Each item is itself a Vars whose Nom and Valeur are
// the item's name and value; the collection key is the name, compared exactly (case matters).
// Indices are 1-based, as the collection they model.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrel {

class Vars {
public:
    Vars() = default;
    Vars(std::string name, double value) : Nom(std::move(name)), Valeur(value) {}
    Vars(const Vars& other);
    Vars& operator=(const Vars& other);
    Vars(Vars&&) noexcept = default;
    Vars& operator=(Vars&&) noexcept = default;

    std::string Nom;
    double Valeur = 0.0;

    // Adds an item; a name already present is refused (returns nullptr), as a keyed collection does.
    Vars* Add(std::string_view name, double value);
    // The item at 1-based index, or of that name; nullptr when there is none.
    Vars* Item(std::size_t index);
    Vars* Item(std::string_view name);
    const Vars* Item(std::string_view name) const;
    bool Existe(std::string_view name) const;
    std::size_t Count() const { return items_.size(); }
    bool Remove(std::size_t index);
    bool Remove(std::string_view name);
    void Clear();

    // Enumeration in insertion order.
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void reindex_from(std::size_t first);

    std::vector<std::unique_ptr<Vars>> items_;
    std::unordered_map<std::string, std::size_t> index_;  // name -> position in items_
};

}  // namespace kestrel
