// The unit's edit controller side and the editor's channel to the host.
#include <cmath>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include "plugin/editor_win.h"
#endif
#include "plugin/parameters.h"
#include "plugin/text.h"
#include "plugin/unit.h"

namespace tlvst {

// Both sides read the same engine, and loadComponentState has already filled it, so there is
// nothing to copy across.
mv::tresult Unit::setComponentState(mv::Stream*) noexcept {
    return mv::kResultOk;
}  // same object

// The controller keeps no values of its own; the parameters it reports live in the shared engine.
mv::tresult Unit::loadControllerState(mv::Stream*) noexcept {
    return mv::kNotImplemented;
}

mv::tresult Unit::saveControllerState(mv::Stream*) noexcept {
    return mv::kNotImplemented;
}

mv::int32 Unit::getParameterCount() noexcept {
    return parameterCount;
}

mv::tresult Unit::getParameterInfo(mv::int32 paramIndex, mv::ParameterInfo* info) noexcept {
    // The index is a position in the table, 0 to 3, and not a parameter id, which runs from 100 to
    // 103. It is signed, so both ends are checked.
    if (paramIndex < 0 || paramIndex >= parameterCount || info == nullptr) return mv::kInvalidArgument;
    const ParameterRow& row = parameterTable[paramIndex];
    std::memset(info, 0, sizeof(*info));
    info->id = row.id;
    copyText(info->title, row.title);
    copyText(info->shortTitle, row.title);
    copyText(info->units, row.units);
    // By the standard, 0 steps means a continuous parameter and 1 step a two-state switch.
    info->stepCount = row.stepCount;
    info->defaultNormalizedValue = row.defaultValue;
    info->unitId = mv::kRootUnitId;
    info->flags = row.flags;
    return mv::kResultOk;
}

mv::tresult Unit::getParamStringByValue(mv::ParamID id, mv::ParamValue valueNormalized,
                                        mv::TChar* string) noexcept {
    char text[64];
    // The null test comes first, and an unknown id returns before `text` is read, because
    // formatParameter leaves the buffer unwritten in that case.
    if (string == nullptr || !formatParameter(id, valueNormalized, text)) return mv::kInvalidArgument;
    // The buffer holds at most 63 characters and a terminator, so this limit cuts nothing.
    copyText(string, text, 63);
    return mv::kResultOk;
}

mv::tresult Unit::getParamValueByString(mv::ParamID id, mv::TChar* string,
                                        mv::ParamValue* valueNormalized) noexcept {
    if (!isParameter(id) || string == nullptr || valueNormalized == nullptr) return mv::kInvalidArgument;
    // A character outside ASCII is no part of a number or of "On" and "Off": the text is refused
    // rather than read from the character's low byte.
    char text[128] = {};
    // Stopping at 127 leaves the last byte at the zero it was initialised with, so the text is
    // terminated even if the host's string fills all 128 units.
    for (int i = 0; i < 127 && string[i] != 0; ++i) {
        if (string[i] > 0x7F) return mv::kResultFalse;
        text[i] = static_cast<char>(string[i]);
    }
    const std::optional<double> value = parseParameter(id, text);
    // The caller's value is written only on success. For Dry/Wet, "50" gives 0.5, while a text
    // with no number in it leaves the output untouched.
    if (!value) return mv::kResultFalse;
    *valueNormalized = *value;
    return mv::kResultOk;
}

mv::ParamValue Unit::normalizedParamToPlain(mv::ParamID id, mv::ParamValue valueNormalized) noexcept {
    // Ids are not checked here: one that is neither Dry/Wet nor Output is converted as a switch
    // and gives 0 or 1.
    return normalizedToPlain(id, valueNormalized);
}

mv::ParamValue Unit::plainParamToNormalized(mv::ParamID id, mv::ParamValue plainValue) noexcept {
    return plainToNormalized(id, plainValue);
}

mv::ParamValue Unit::getParamNormalized(mv::ParamID id) noexcept {
    const std::atomic<double>* value = parameterValue(engine, id);
    // An unknown id reads as 0, since this call has no way to report an error.
    return value != nullptr ? value->load() : 0.0;
}

mv::tresult Unit::setParamNormalized(mv::ParamID id, mv::ParamValue value) noexcept {
    std::atomic<double>* target = parameterValue(engine, id);
    // NaN and infinities are refused here; storedValue would otherwise quietly turn them into a
    // valid setting.
    if (target == nullptr || !std::isfinite(value)) return mv::kInvalidArgument;
    // The value is normalised before it is stored: 1.3 for Dry/Wet becomes 1, and 0.7 for a switch
    // becomes 1. The handler is not called, so a change coming from the host is not echoed back to
    // it.
    target->exchange(storedValue(id, value));
    return mv::kResultOk;
}

mv::tresult Unit::setComponentHandler(mv::ComponentHandler* newHandler) noexcept {
    // The new handler is counted before the old one is released. If the host passes the same
    // handler again, its count goes from 1 to 2 and back to 1, and never touches 0.
    if (newHandler != nullptr) newHandler->addRef();
    mv::ComponentHandler* previous = handler;
    // Replaced before the old handler is released, so a call back into the unit already sees the
    // new one.
    handler = newHandler;
    if (previous != nullptr) previous->release();
    return mv::kResultOk;
}

#if defined(_WIN32)
mv::View* Unit::createView(mv::FIDString name) noexcept {
    if (name == nullptr || std::strcmp(name, mv::kEditorViewName) != 0) return nullptr;
    // A failed allocation gives null, the same answer as for an unknown view name.
    return new (std::nothrow) Editor(*this);
}
#else
// A build without windows has no editor to show.
mv::View* Unit::createView(mv::FIDString) noexcept {
    return nullptr;
}
#endif

void Unit::beginEdit(std::uint32_t parameterId) noexcept {
    // The three gesture calls only forward to the host and leave the engine value alone; without a
    // handler they do nothing. The standard expects begin, then any number of performs, then end
    // for the same id.
    if (handler != nullptr) handler->beginEdit(parameterId);
}

void Unit::performEdit(std::uint32_t parameterId, double normalizedValue) noexcept {
    if (handler != nullptr) handler->performEdit(parameterId, normalizedValue);
}

void Unit::endEdit(std::uint32_t parameterId) noexcept {
    if (handler != nullptr) handler->endEdit(parameterId);
}

void Unit::setDirty() noexcept {
    if (handler == nullptr) return;
    void* answer = nullptr;
    // setDirty belongs to an extension that a host need not offer, so the handler is asked for it
    // on each call. A host without it is simply not told.
    if (handler->queryInterface(mv::tuid(mv::ComponentHandler2::iid), &answer) != mv::kResultOk ||
        answer == nullptr)
        return;
    auto* handler2 = static_cast<mv::ComponentHandler2*>(answer);
    handler2->setDirty(1);
    // Gives back the reference the query added; the unit's own reference to the handler stays.
    handler2->release();
}

}  // namespace tlvst
