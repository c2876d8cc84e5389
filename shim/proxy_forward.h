// Table entries generated from the method's own type. Each slot of a C interface table (CINTERFACE)
// is a pointer to a component method; the templates below take that member, deduce its result,
// interface and arguments, and produce a method of exactly that type. A forwarder calls the same
// slot of the proxy's inner object; on i686 it compiles to a tail jump, so a forward costs one
// extra indirect call (no allocation, no lock, no state) and cannot unbalance the stdcall stack.
#pragma once

#include <type_traits>

#include "platform_types.h"

namespace proxy_detail {

template <typename Member>
struct SlotOf;
template <typename Table, typename Function>
struct SlotOf<Function Table::*> {
    using Type = Function;
};

template <typename Function>
struct Method;
template <typename Result, typename Interface, typename... Args>
struct Method<Result(STDMETHODCALLTYPE*)(Interface*, Args...)> {
    using InterfaceType = Interface;

    // Calls slot `Member` of the inner object of the proxy at `self`, made as a `Proxy` record.
    template <typename Proxy, auto Member>
    FORWARDS_NULL_IDS static Result STDMETHODCALLTYPE Forward(Interface* self, Args... args) {
        Interface* inner = reinterpret_cast<Interface*>(reinterpret_cast<Proxy*>(self)->inner);
        return (inner->lpVtbl->*Member)(inner, args...);
    }

    // Calls `Target`, a method written for another interface of the same object whose table
    // starts with the same slots, with the same arguments.
    template <auto Target>
    static Result STDMETHODCALLTYPE Retarget(Interface* self, Args... args) {
        using TargetInterface = typename Method<decltype(Target)>::InterfaceType;
        static_assert(std::is_same_v<decltype(Target),
                                     Result(STDMETHODCALLTYPE*)(TargetInterface*, Args...)>,
                      "the target takes the same arguments after the interface pointer");
        return Target(reinterpret_cast<TargetInterface*>(self), args...);
    }
};

template <auto Member>
using SlotType = typename SlotOf<decltype(Member)>::Type;

}  // namespace proxy_detail

// The forwarding entry for table member `Member` (e.g. &IDirectInputDeviceAVtbl::Acquire) of a
// proxy made as a `Proxy` record.
template <typename Proxy, auto Member>
constexpr proxy_detail::SlotType<Member> Forwarder() {
    using Function = proxy_detail::SlotType<Member>;
    constexpr auto entry = &proxy_detail::Method<Function>::template Forward<Proxy, Member>;
    static_assert(std::is_same_v<std::remove_const_t<decltype(entry)>, Function>,
                  "a forwarder has exactly the type of the slot it fills");
    return entry;
}

// The entry for table member `Member` that hands the call to `Target`, a replacement method
// written for the base interface (an extended device table reusing a base device method).
template <auto Member, auto Target>
constexpr proxy_detail::SlotType<Member> Retargeted() {
    using Function = proxy_detail::SlotType<Member>;
    constexpr auto entry = &proxy_detail::Method<Function>::template Retarget<Target>;
    static_assert(std::is_same_v<std::remove_const_t<decltype(entry)>, Function>,
                  "a retargeted entry has exactly the type of the slot it fills");
    return entry;
}
