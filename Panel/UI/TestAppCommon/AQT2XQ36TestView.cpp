// The XQ36 audio quality page: the control surface's settings on activation, the XQ36 engine.
#include "Panel/UI/TestAppCommon/AQT2XQ36TestView.h"

#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "Panel/Engine/XQ36AQT2TestEngine.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"

namespace QZ {

template void CreateControlT<AQT2::LXQ36TestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace AQT2 {

using namespace XQ36TestViewTexts;

LXQ36TestView::LXQ36TestView(LControl* parent, const String& name)
    : LTestView(parent, name)
{
}

LXQ36TestView::~LXQ36TestView() = default;

QZRESULT LXQ36TestView::SendActivationMessages()
{
    StringArrayT<char, unsigned short> messages;
    for (const char* text : kActivationMessages)
        messages.Add(String(text));
    const RCPtr<LMidiClient> client =
        LMidiClient::CreateForFunction(kControlSurfaceFunction, kControlSurfaceIndex, RCPtr<LMidiClientCallbackReceiver>());
    if (!client)
        return kResultFailed;
    QZRESULT result = client->Open();
    if (result >= 0)
        result = client->SendHexMessages(messages);
    // Closing gives back the client's registration at the "application" center, so the dropped
    // reference is the last one.
    client->Close();
    return result;
}

void LXQ36TestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    if (conditions && IsActivation(*conditions))
        SendActivationMessages();
    LTestView::OnConditionsChanged(conditions);
}

RCPtr<LTestEngine> LXQ36TestView::CreateTestEngine()
{
    return RCPtr<LTestEngine>(LXQ36TestEngine::Create().Get());
}

} // namespace AQT2
} // namespace QZ
