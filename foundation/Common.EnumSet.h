#pragma once
// A set of enumeration values kept as a bit mask: bit n stands for the value
// with ordinal n. The mask width is part of the type because some sets are
// stored or compared as raw bits (for example a file's flags in 16 bits), so
// the width must not change behind the stored form's back.

#include <QtGlobal>

#include <initializer_list>
#include <type_traits>

template <typename E, typename Bits>
class TEnumSet {
    static_assert(std::is_enum_v<E>, "TEnumSet holds enumeration values");
    static_assert(std::is_unsigned_v<Bits>, "TEnumSet needs an unsigned mask");

public:
    using EnumType = E;
    using BitsType = Bits;
    static constexpr int Capacity = int(sizeof(Bits) * 8);

    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values)
    {
        for (E v : values)
            FBits = Bits(FBits | Bit(v));
    }

    // Bits outside the enumeration's range are kept as they are: a stored
    // mask read back unchanged must write back unchanged.
    static constexpr TEnumSet FromBits(Bits bits)
    {
        TEnumSet s;
        s.FBits = bits;
        return s;
    }
    constexpr Bits ToBits() const { return FBits; }

    constexpr bool Contains(E v) const { return (FBits & Bit(v)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr int Count() const
    {
        int n = 0;
        for (Bits b = FBits; b; b = Bits(b & (b - 1)))
            ++n;
        return n;
    }

    constexpr TEnumSet &Include(E v)
    {
        FBits = Bits(FBits | Bit(v));
        return *this;
    }
    constexpr TEnumSet &Exclude(E v)
    {
        FBits = Bits(FBits & ~Bit(v));
        return *this;
    }
    constexpr TEnumSet &Set(E v, bool on) { return on ? Include(v) : Exclude(v); }

    // Union, difference and intersection, as the set operators + - * read.
    friend constexpr TEnumSet operator+(TEnumSet a, TEnumSet b) { return FromBits(Bits(a.FBits | b.FBits)); }
    friend constexpr TEnumSet operator-(TEnumSet a, TEnumSet b) { return FromBits(Bits(a.FBits & ~b.FBits)); }
    friend constexpr TEnumSet operator*(TEnumSet a, TEnumSet b) { return FromBits(Bits(a.FBits & b.FBits)); }
    friend constexpr TEnumSet operator+(TEnumSet a, E v) { return a.Include(v); }
    friend constexpr TEnumSet operator-(TEnumSet a, E v) { return a.Exclude(v); }
    constexpr TEnumSet &operator+=(TEnumSet o) { return *this = *this + o; }
    constexpr TEnumSet &operator-=(TEnumSet o) { return *this = *this - o; }
    constexpr TEnumSet &operator+=(E v) { return Include(v); }
    constexpr TEnumSet &operator-=(E v) { return Exclude(v); }
    friend constexpr bool operator==(TEnumSet a, TEnumSet b) = default;

private:
    static constexpr Bits Bit(E v) { return Bits(Bits(1) << unsigned(v)); }
    Bits FBits = 0;
};
