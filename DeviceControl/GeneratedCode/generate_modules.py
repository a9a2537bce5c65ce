#!/usr/bin/env python3
"""Generates the device-control modules from one table.

Every module of the parameter model is an interface I<Name> (shared with the view bound to the
module) and a module L<Name>; they differ only in data, which the table gives one line per module.
The classes generated here are thin: they hold the data and call the one implementation of the
pattern (DeviceControl/GeneratedCode/Engine/Inc/ModulePattern).

Usage: generate_modules.py TABLE            write the files the table describes
       generate_modules.py --check TABLE    exit 1 (naming them) when a file is missing or stale

Table (blank lines and lines starting with # are ignored):
  source <folder>        folder of the module files, from the repository root; also the path that
                         the modules' exception and assertion texts name
  interfaces <path>      header and source (without extension) of all interfaces of the table
  <Name> key=value ...   one module:
    params=<n>           own parameter count (default 0)
    offsets=<a>,<b>..<c> accepted offsets of the module's first id from the root's (default 0); a..b
                         stands for every offset from a to b
    children=<c>,...     children in declaration order, each <Type>[/<Getter>]@<offset>[x<count>]:
                         a single child, or <count> like children (the getter takes the index);
                         the getter defaults to Get<Type>
    find=<line>          RootModuleInterface line of FindModule's range assertion (with children)
    lines=<key>:<n>,...  lines of the module's own file: init, setRange, setNotSpecial, setDevice,
                         setDefault, get, initial
    initial=<function>   the initial value of every own parameter (default empty)
    base=<Class>@<path>  I<Name> derives from the hand-written Class (header <path>.h, itself derived from
                         LParameterizedModule), whose operations come before the child accessors
    module=no            only the interface I<Name>: its module comes later; a module holding such a
                         child has no member for it, creates nothing and its getter gives empty
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_LINES = {"init": 72, "setRange": 95, "setNotSpecial": 101, "setDevice": 112, "setDefault": 128,
                 "get": 146, "initial": 163}
LINE_ORDER = ["init", "setRange", "setNotSpecial", "setDevice", "setDefault", "get", "initial"]


class Child:
    def __init__(self, text):
        spec, _, place = text.partition("@")
        self.type, _, getter = spec.partition("/")
        self.getter = getter or "Get" + self.type
        offset, _, count = place.partition("x")
        self.offset = int(offset)
        self.count = int(count) if count else 0
        stem = self.getter[3:] if self.getter.startswith("Get") else self.getter
        self.member = "m" + stem + ("RCPtrArray" if self.count else "RCPtr")
        self.built = True  # whether the child type has a module (set once the table is read)


def parse_offsets(text):
    offsets = []
    for item in text.split(","):
        first, dots, last = item.partition("..")
        offsets += range(int(first), int(last) + 1) if dots else [int(first)]
    return offsets


class Module:
    def __init__(self, name, fields, line_number):
        self.name = name
        self.params = int(fields.pop("params", "0"))
        self.offsets = parse_offsets(fields.pop("offsets", "0"))
        self.children = [Child(c) for c in fields.pop("children", "").split(",") if c]
        self.find = int(fields.pop("find", "0"))
        self.lines = dict(DEFAULT_LINES)
        for item in filter(None, fields.pop("lines", "").split(",")):
            key, _, value = item.partition(":")
            if key not in self.lines:
                raise SystemExit("line %d: unknown line key %s" % (line_number, key))
            self.lines[key] = int(value)
        self.initial = fields.pop("initial", "")
        self.built = fields.pop("module", "yes") != "no"
        self.base, _, self.base_header = fields.pop("base", "LParameterizedModule@").partition("@")
        if fields:
            raise SystemExit("line %d: unknown fields %s" % (line_number, ", ".join(sorted(fields))))
        if self.children and not self.find:
            raise SystemExit("line %d: a module with children needs find=<line>" % line_number)


def read_table(path):
    source, interfaces, modules = None, None, {}
    with open(path) as table:
        for number, raw in enumerate(table, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "source":
                source = words[1]
            elif words[0] == "interfaces":
                interfaces = words[1]
            else:
                fields = dict(w.split("=", 1) for w in words[1:])
                modules[words[0]] = Module(words[0], fields, number)
    if not source or not interfaces:
        raise SystemExit("%s: needs a source and an interfaces line" % path)
    for module in modules.values():
        for child in module.children:
            child.built = modules[child.type].built
    return source, interfaces, modules


def span(modules, name):
    module = modules[name]
    return module.params + sum(span(modules, c.type) * max(c.count, 1) for c in module.children)


def ordered(modules):
    """Children before their parents, otherwise in table order."""
    done, order = set(), []

    def visit(name):
        if name in done:
            return
        done.add(name)
        for child in modules[name].children:
            visit(child.type)
        order.append(modules[name])

    for name in modules:
        visit(name)
    return order


HEADER = "// Generated by DeviceControl/GeneratedCode/generate_modules.py from %s: do not edit.\n"


def getter_args(child, with_type):
    if not child.count:
        return ""
    return "std::uint32_t index" if with_type else "index"


def interface_declaration(module):
    n = module.name
    out = ["class I%s : public %s" % (n, module.base), "{", "public:"]
    if module.children:
        out += ["    static const ModulePattern::InterfaceSpec kInterfaceSpec;", "",
                "    void Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance) override;",
                "    using LParameterizedModule::FindModule;",
                "    QZ::RCPtr<LParameterizedModule> FindModule(std::int32_t id) override;"]
    out += ["    void OnDeviceConnected() override;", "    void OnModuleTreeEvent() override;"]
    for c in module.children:
        out += ["    virtual QZ::RCPtr<I%s> %s(%s) = 0;" % (c.type, c.getter, getter_args(c, True)),
                "    QZ::ConstRCPtr<I%s> %s(%s) const;" % (c.type, c.getter, getter_args(c, True))]
    # The own parameter count belongs to the interface, so a view bound to it reports the module's.
    out += ["", "protected:", "    explicit I%s(std::uint32_t paramCount = %d);" % (n, module.params)]
    if module.children:
        out += ["", "private:",
                "    static QZ::RCPtr<LParameterizedModule> ChildAt(LParameterizedModule& self, std::uint32_t child,",
                "        std::uint32_t element);"]
    return out + ["};", ""]


def interface_definition(module, modules):
    n = module.name
    out = ["I%s::I%s(std::uint32_t paramCount)" % (n, n), "    : %s(paramCount)" % module.base, "{", "}", ""]
    if not module.children:
        return out + ["void I%s::OnDeviceConnected() {}" % n, "", "void I%s::OnModuleTreeEvent() {}" % n, ""]
    children = ", ".join("{%d, %d, %d}" % (c.offset, c.count, span(modules, c.type)) for c in module.children)
    out += ["namespace {", "const ModulePattern::ChildSpec k%sChildren[] = {%s};" % (n, children), "} // namespace", "",
            "const ModulePattern::InterfaceSpec I%s::kInterfaceSpec = {%d, %d, k%sChildren, %d, %d};"
            % (n, module.params, span(modules, n), n, len(module.children), module.find), "",
            "void I%s::Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance)" % n,
            "{", "    LParameterizedModule::Init(upstream, firstParamID, instance);",
            "    ModulePattern::InitChildren(*this, kInterfaceSpec, &ChildAt);", "}", "",
            "QZ::RCPtr<LParameterizedModule> I%s::FindModule(std::int32_t id)" % n,
            "{", "    return ModulePattern::FindModule(*this, kInterfaceSpec, &ChildAt, id);", "}", ""]
    for hook in ("OnDeviceConnected", "OnModuleTreeEvent"):
        out += ["void I%s::%s()" % (n, hook), "{",
                "    ModulePattern::ForEachChild(*this, kInterfaceSpec, &ChildAt, &LParameterizedModule::%s);" % hook,
                "}", ""]
    for c in module.children:
        # A new reference taken by copy, so an exclusive child is copied (or refused) here too.
        out += ["QZ::ConstRCPtr<I%s> I%s::%s(%s) const" % (c.type, n, c.getter, getter_args(c, True)), "{",
                "    const QZ::RCPtr<I%s> child = const_cast<I%s*>(this)->%s(%s);" % (c.type, n, c.getter, getter_args(c, False)),
                "    return QZ::ConstRCPtr<I%s>(child);" % c.type, "}", ""]
    out += ["QZ::RCPtr<LParameterizedModule> I%s::ChildAt(LParameterizedModule& self, std::uint32_t child," % n,
            "    std::uint32_t element)", "{", "    I%s& module = static_cast<I%s&>(self);" % (n, n),
            "    static_cast<void>(element);", "    switch (child) {"]
    for i, c in enumerate(module.children):
        out += ["    case %d:" % i, "        return ModulePattern::AsModule(module.%s(%s));" % (c.getter, "element" if c.count else "")]
    out += ["    default:", "        return QZ::RCPtr<LParameterizedModule>::Null;", "    }", "}", ""]
    return out


def module_header(module, source, interfaces, table, arrayed):
    n = module.name
    includes = ['#include "%s.h"' % interfaces]
    includes += sorted({'#include "%s/%s.h"' % (source, c.type) for c in module.children if c.built})
    if n in arrayed or any(c.count and c.built for c in module.children):
        includes.append('#include "QZFramework/Utilities/Storage/RCPtrArray.h"')
    out = ["#pragma once", HEADER % table.rstrip()] + includes + [
        "", "// Maps special ids onto own parameters (nothing is mapped).",
        "class L%sHooks : public LModuleHooks" % n, "{", "public:", "    using LModuleHooks::LModuleHooks;", "};", "",
        "class L%s : public I%s" % (n, n), "{", "public:", "    static const ModulePattern::ModuleSpec kSpec;", "",
        "    // The module with its whole subtree, uninitialised.", "    static QZ::RCPtr<L%s> Create();" % n,
        "    ~L%s() override;" % n, "",
        "    void Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance) override;"]
    if module.params:
        out += ["    std::int32_t SetParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value, bool fromDevice) override;",
                "    QZ::Variant GetParamValue(const QZ::ParamDescriptor& descriptor) override;",
                "    QZ::Variant GetInitialParamValue(std::int32_t id) override;"]
    out += ["    std::int32_t ForwardParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value) override;",
            "    QZ::Variant QueryParamValue(const QZ::ParamDescriptor& descriptor) override;"]
    for c in module.children:
        out += ["    using I%s::%s;" % (n, c.getter),
                "    QZ::RCPtr<I%s> %s(%s) override;" % (c.type, c.getter, getter_args(c, True))]
    out += ["", "protected:", "    L%s();" % n, "    virtual void CreateChildModules();", "", "private:",
            "    L%sHooks* mHooks;" % n]
    for c in module.children:
        if c.built:
            kind = "QZ::RCPtrArray<L%s, 1u, 0u>" if c.count else "QZ::RCPtr<L%s>"
            out.append("    %s %s;" % (kind % c.type, c.member))
    out += ["};", ""]
    if n in arrayed:
        out += ["// The array of these modules that their parents hold, compiled once in this module's file.",
                "namespace QZ {"] + ["extern template class %s<L%s, 1u, 0u>;" % (a, n) for a in ARRAYS] + [
                "} // namespace QZ", ""]
    return out


ARRAYS = ("ConstRCPtrArray", "RCPtrArray")


def wrapped(numbers, per_line=20):
    """A list of numbers for an initialiser, per_line to a line."""
    rows = [", ".join(str(n) for n in numbers[i:i + per_line]) for i in range(0, len(numbers), per_line)]
    return rows[0] if len(rows) == 1 else "\n    " + ",\n    ".join(rows) + "\n"


def module_source(module, source, table, arrayed):
    n = module.name
    base = "I%s" % n if module.children else "LParameterizedModule"
    lines = ", ".join(str(module.lines[k]) for k in LINE_ORDER)
    initial = ("&" + module.initial) if module.initial else "nullptr"
    out = [HEADER % table.rstrip(), '#include "%s/%s.h"' % (source, n), ""]
    if n in arrayed:
        out += ["namespace QZ {"] + ["template class %s<L%s, 1u, 0u>;" % (a, n) for a in ARRAYS] + [
                "} // namespace QZ", ""]
    # The offsets are named after the module: the library compiles several modules as one unit.
    out += ["namespace {", "const std::uint32_t k%sOffsets[] = {%s};" % (n, wrapped(module.offsets)),
           "} // namespace", "",
           'const ModulePattern::ModuleSpec L%s::kSpec = {"%s/%s", %d, k%sOffsets, %d, {%s}, %s};'
           % (n, source, n, module.params, n, len(module.offsets), lines, initial), "",
           "L%s::L%s()" % (n, n), "    : I%s(%d)" % (n, module.params), "    , mHooks(new L%sHooks(this))" % n,
           "{", "}", "", "L%s::~L%s()" % (n, n), "{", "    delete mHooks;", "}", "",
           "QZ::RCPtr<L%s> L%s::Create()" % (n, n), "{", "    QZ::RCPtr<L%s> module(new L%s());" % (n, n),
           "    module->CreateChildModules();", "    return module;", "}", "",
           "void L%s::CreateChildModules()" % n, "{"]
    for c in module.children:
        if not c.built:
            continue
        if c.count:
            out += ["    %s.SetCount(%d);" % (c.member, c.count),
                    "    for (std::uint32_t i = 0; i < %d; ++i)" % c.count,
                    "        %s.GetAt(i) = L%s::Create();" % (c.member, c.type)]
        else:
            out.append("    %s = L%s::Create();" % (c.member, c.type))
    out += ["}", "",
            "void L%s::Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance)" % n,
            "{", "    %s::Init(upstream, firstParamID, instance);" % base,
            "    ModulePattern::CheckFirstParamID(*this, kSpec);", "}", ""]
    if module.params:
        out += ["std::int32_t L%s::SetParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value, bool fromDevice)" % n,
                "{", "    return ModulePattern::SetOwnParamValue(*this, kSpec, *mHooks, descriptor, value, fromDevice);",
                "}", "", "QZ::Variant L%s::GetParamValue(const QZ::ParamDescriptor& descriptor)" % n, "{",
                "    return ModulePattern::GetOwnParamValue(*this, kSpec, descriptor);", "}", "",
                "QZ::Variant L%s::GetInitialParamValue(std::int32_t id)" % n, "{",
                "    return ModulePattern::GetOwnInitialParamValue(*this, kSpec, id);", "}", ""]
    out += ["std::int32_t L%s::ForwardParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value)" % n,
            "{", "    return ModulePattern::Forward(*this, descriptor, value);", "}", "",
            "QZ::Variant L%s::QueryParamValue(const QZ::ParamDescriptor& descriptor)" % n, "{",
            "    return ModulePattern::Query(*this, descriptor);", "}", ""]
    for c in module.children:
        out += ["QZ::RCPtr<I%s> L%s::%s(%s)" % (c.type, n, c.getter, getter_args(c, True)), "{"]
        if not c.built:
            out.append("    // No module of this kind yet: the child is missing.")
            if c.count:
                out.append("    static_cast<void>(index);")
            out.append("    return QZ::RCPtr<I%s>();" % c.type)
        elif c.count:
            out += ["    if (index >= %s.GetCount())" % c.member, "        return QZ::RCPtr<I%s>();" % c.type,
                    "    return QZ::RCPtr<I%s>(%s.GetAt(index));" % (c.type, c.member)]
        else:
            out.append("    return QZ::RCPtr<I%s>(%s);" % (c.type, c.member))
        out += ["}", ""]
    return out


def generate(table):
    source, interfaces, modules = read_table(os.path.join(ROOT, table))
    order = ordered(modules)
    files = {}
    bases = sorted({'#include "%s.h"' % m.base_header for m in order if m.base_header})
    header = ["#pragma once", HEADER % table, '#include "DeviceControl/GeneratedCode/Engine/Inc/ModulePattern.h"'] + bases + [
              "", "#include <cstdint>", ""]
    for module in order:
        header += interface_declaration(module)
    files[interfaces + ".h"] = header
    body = [HEADER % table, '#include "%s.h"' % interfaces, ""]
    for module in order:
        body += interface_definition(module, modules)
    files[interfaces + ".cpp"] = body
    arrayed = {c.type for m in order if m.built for c in m.children if c.count and c.built}
    for module in filter(lambda m: m.built, order):
        files["%s/%s.h" % (source, module.name)] = module_header(module, source, interfaces, table, arrayed)
        files["%s/%s.cpp" % (source, module.name)] = module_source(module, source, table, arrayed)
    return {path: "\n".join(lines).rstrip("\n") + "\n" for path, lines in files.items()}


def main(argv):
    check = "--check" in argv
    tables = [a for a in argv if a != "--check"]
    if len(tables) != 1:
        raise SystemExit(__doc__)
    stale = []
    for path, text in sorted(generate(tables[0]).items()):
        full = os.path.join(ROOT, path)
        current = open(full).read() if os.path.exists(full) else None
        if current == text:
            continue
        if check:
            stale.append(path)
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write(text)
    if stale:
        print("generated files out of date (run DeviceControl/GeneratedCode/generate_modules.py %s):\n  %s"
              % (tables[0], "\n  ".join(stale)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
