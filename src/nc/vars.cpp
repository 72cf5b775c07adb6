/*
 * Vars owns its items in a vector, which keeps insertion order, and a hash map gives each name's
 * 0-based position in that vector. Every change updates both. Public indices are 1-based and lose
 * 1 on the way in. Each item is a full Vars, so copying recurses through the items.
 */
#include "nc/vars.h"

namespace kestrel {

Vars::Vars(const Vars& other) : Nom(other.Nom), Valeur(other.Valeur) {
    // Deep copy: each item is cloned, together with any items it holds itself.
    for (const auto& item : other.items_) items_.push_back(std::make_unique<Vars>(*item));
    // Positions are equal in the copy, so the map can be taken as it is.
    index_ = other.index_;
}

Vars& Vars::operator=(const Vars& other) {
    if (this != &other) {
        // The copy is made before *this changes, so a failed copy leaves it as it was.
        Vars copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Vars* Vars::Add(std::string_view name, double value) {
    std::string key(name);
    if (index_.count(key) != 0) return nullptr;
    // The position is recorded before push_back, so it equals the new item's vector index.
    index_.emplace(key, items_.size());
    items_.push_back(std::make_unique<Vars>(std::move(key), value));
    return items_.back().get();
}

Vars* Vars::Item(std::size_t index) {
    // Index 0 is outside the 1-based range.
    if (index < 1 || index > items_.size()) return nullptr;
    return items_[index - 1].get();
}

Vars* Vars::Item(std::string_view name) {
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : items_[it->second].get();
}

const Vars* Vars::Item(std::string_view name) const {
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : items_[it->second].get();
}

bool Vars::Existe(std::string_view name) const { return index_.count(std::string(name)) != 0; }

bool Vars::Remove(std::size_t index) {
    if (index < 1 || index > items_.size()) return false;
    index_.erase(items_[index - 1]->Nom);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index - 1));
    // Later items moved down by one. For example, removing item 2 of 4 makes the former items 3
    // and 4 sit at positions 1 and 2.
    reindex_from(index - 1);
    return true;
}

bool Vars::Remove(std::string_view name) {
    const auto it = index_.find(std::string(name));
    if (it == index_.end()) return false;
    // The stored 0-based position is turned back into a 1-based index.
    return Remove(it->second + 1);
}

void Vars::Clear() {
    // Only the items go; this collection's own Nom and Valeur stay.
    items_.clear();
    index_.clear();
}

void Vars::reindex_from(std::size_t first) {
    for (std::size_t i = first; i < items_.size(); ++i) index_[items_[i]->Nom] = i;
}

}  // namespace kestrel
