/*
 * List of values backed by a vector of variants, where monostate stands for a null entry. Every
 * access locks the mutex. Setters grow the list to reach their index, filling the gap with nulls,
 * and getters give a default value for a missing index or a different type.
 */
#include "cef/values.h"

namespace {

class ListValue : public CefRefCountedImpl<CefListValue> {
public:
    std::size_t GetSize() const override {
        std::lock_guard lock(mutex_);
        return values_.size();
    }
    bool SetSize(std::size_t size) override {
        std::lock_guard lock(mutex_);
        // Shrinking drops the entries past the size; growing adds nulls.
        values_.resize(size);
        return true;
    }
    CefValueType GetType(std::size_t index) const override {
        std::lock_guard lock(mutex_);
        if (index >= values_.size()) return VTYPE_INVALID;
        // The order must match the variant's alternatives: index 0 monostate gives VTYPE_NULL, 1
        // int gives VTYPE_INT, 2 CefString gives VTYPE_STRING.
        static constexpr CefValueType types[] = {VTYPE_NULL, VTYPE_INT, VTYPE_STRING};
        return types[values_[index].index()];
    }
    bool SetInt(std::size_t index, int value) override { return set(index, value); }
    bool SetString(std::size_t index, const CefString& value) override { return set(index, value); }
    int GetInt(std::size_t index) const override { return get<int>(index); }
    CefString GetString(std::size_t index) const override { return get<CefString>(index); }

private:
    using Value = std::variant<std::monostate, int, CefString>;

    bool set(std::size_t index, Value value) {
        std::lock_guard lock(mutex_);
        // Setting index 5 on an empty list resizes it to 6, leaving entries 0 to 4 null.
        if (index >= values_.size()) values_.resize(index + 1);
        values_[index] = std::move(value);
        return true;
    }
    template <class T>
    T get(std::size_t index) const {
        std::lock_guard lock(mutex_);
        if (index >= values_.size()) return T();
        // get_if yields null when the entry holds another type, so GetInt on a string entry gives
        // 0.
        const T* value = std::get_if<T>(&values_[index]);
        return value ? *value : T();
    }

    mutable std::mutex mutex_;
    std::vector<Value> values_;
};

}  // namespace

CefRefPtr<CefListValue> CefListValue::Create() { return new ListValue(); }
