// PluginBase: parameter serialisation, editor-to-host requests, bus names, editor size.
#include "framework/PluginBase.h"
#include "tests/support/TestInstrumentConfig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace iplug;

namespace {

Config testConfig() { return quillimore::test::testInstrumentConfig("", 3); }

struct Recorder : PluginBase {
  std::vector<std::pair<int, EParamSource>> changes;
  // Three parameters: a double 0..10 in steps of 0.5 with default 1, an int 1..16 with default 3,
  // and a three-text enum.
  Recorder() : PluginBase(InstanceInfo{}, testConfig()) {
    GetParam(0)->InitDouble("A", 1, 0, 10, 0.5);
    GetParam(1)->InitInt("B", 3, 1, 16);
    GetParam(2)->InitEnum("C", 0, 3, "", 0, "", {"x", "y", "z"});
  }
  // Records each change with its source, so tests can check which changes were reported and from
  // where.
  void OnParamChange(int idx, EParamSource src, int) override { changes.emplace_back(idx, src); }
};

}  // namespace

TEST(PluginBaseParams, SerializeWritesValuesAndUnserializeRestoresThem) {
  Recorder p;
  p.GetParam(0)->Set(7.5);
  IByteChunk chunk;
  ASSERT_TRUE(p.SerializeParams(chunk));
  // 24 bytes is one 8-byte value per parameter, whatever the parameter's type.
  EXPECT_EQ(chunk.Size(), 24);
  Recorder q;
  // Reading from 0 returns the end position, 24, and reports each of the three parameters as a
  // preset recall; from 1 the data runs short and the result is -1.
  EXPECT_EQ(q.UnserializeParams(chunk, 0), 24);
  EXPECT_EQ(q.GetParam(0)->Value(), 7.5);
  EXPECT_EQ(q.changes.size(), 3u);
  EXPECT_EQ(q.changes[0].second, kPresetRecall);
  EXPECT_EQ(q.UnserializeParams(chunk, 1), -1);
  // Indices outside 0..2 give null rather than a parameter.
  EXPECT_EQ(p.GetParam(3), nullptr);
  EXPECT_EQ(p.GetParam(-1), nullptr);
}

TEST(PluginBaseEditor, ValueFromUiSetsNotifiesAndQueuesForTheHost) {
  Recorder p;
  p.BeginInformHostOfParamChange(1);
  p.SendParameterValueFromUI(1, 0.5);
  p.EndInformHostOfParamChange(1);
  // SendParameterValueFromUI sets the value at once and reports one change from the UI; the three
  // calls queue begin, value and end in that order for the host.
  EXPECT_EQ(p.GetParam(1)->Value(), 9.);  // 1 + 0.5 * 15 = 8.5, stepped
  ASSERT_EQ(p.changes.size(), 1u);
  EXPECT_EQ(p.changes[0].second, kUI);
  std::vector<EditorRequest::Kind> kinds;
  EditorRequest r;
  while (p.editorRequests().pop(r)) kinds.push_back(r.kind);
  EXPECT_EQ(kinds, (std::vector<EditorRequest::Kind>{EditorRequest::kBeginEdit, EditorRequest::kValue, EditorRequest::kEndEdit}));
}

TEST(PluginBaseEditor, DirtyParametersSendsOneClosedGesturePerParameterInAGroup) {
  Recorder p;
  // The group holds begin, value and end for each of the three parameters between a group begin
  // and a group end: 2 + 9 requests.
  p.DirtyParametersFromUI();
  std::vector<EditorRequest> out;
  EditorRequest r;
  while (p.editorRequests().pop(r)) out.push_back(r);
  ASSERT_EQ(out.size(), 2u + 3u * 3u);
  EXPECT_EQ(out.front().kind, EditorRequest::kBeginGroup);
  EXPECT_EQ(out.back().kind, EditorRequest::kEndGroup);
  EXPECT_EQ(out[2].kind, EditorRequest::kValue);
  // out[2] is the value of parameter 0, whose default 1 lies at 0.1 of 0..10.
  EXPECT_NEAR(out[2].normalized, 0.1, 1e-12);
}

TEST(PluginBaseEditor, ResizeFromUiAsksOnlyWhenTheSizeChanges) {
  Recorder p;
  // 960 by 660 is the current size, so nothing is queued; a different size with the flag true
  // queues a kResize and leaves the stored size until SetEditorSize.
  EXPECT_TRUE(p.EditorResizeFromUI(960, 660, true));
  EXPECT_TRUE(p.editorRequests().empty());
  EXPECT_TRUE(p.EditorResizeFromUI(1200, 825, true));
  // The editor size is the host's window: it changes when the host says so, not on the request.
  EXPECT_EQ(p.GetEditorWidth(), 960);
  EditorRequest r;
  ASSERT_TRUE(p.editorRequests().pop(r));
  EXPECT_EQ(r.kind, EditorRequest::kResize);
  EXPECT_EQ(r.height, 825);
  p.SetEditorSize(1200, 825);
  EXPECT_TRUE(p.EditorResizeFromUI(1200, 825, true));
  EXPECT_TRUE(p.editorRequests().empty()) << "the host's window has that size";
  // With the flag false the size is stored at once and nothing is queued.
  EXPECT_TRUE(p.EditorResizeFromUI(1000, 688, false));
  EXPECT_TRUE(p.editorRequests().empty());
  EXPECT_EQ(p.GetEditorHeight(), 688);
}

TEST(PluginBaseProcessor, BusNamesChannelsAndHost) {
  Recorder p;
  WDL_String s;
  // A single bus gets the bare name; with more buses each is numbered from 1, so index 2 is
  // "Output 3".
  p.GetBusName(kOutput, 0, 1, s);
  EXPECT_STREQ(s.Get(), "Output");
  p.GetBusName(kOutput, 2, 3, s);
  EXPECT_STREQ(s.Get(), "Output 3");
  // The qualified call reaches the IPlugProcessor version, which gives "Input" for the input side.
  p.IPlugProcessor::GetBusName(kInput, 0, 1, s);
  EXPECT_STREQ(s.Get(), "Input");
  EXPECT_EQ(p.MaxNChannels(kOutput), 6);
  EXPECT_EQ(p.MaxNBuses(kOutput), 3);
  EXPECT_TRUE(p.IsInstrument());
  EXPECT_EQ(p.GetBlockSize(), DEFAULT_BLOCK_SIZE);
  EXPECT_EQ(p.GetHost(), kHostUninit);
  p.SetHost("Nuendo 12");
  EXPECT_EQ(p.GetHost(), kHostNuendo);
  int w = 100, h = 5000;
  // The request is moved into the allowed range, here up to a width of 320 and down to a height of
  // 1980, and the call returns false.
  EXPECT_FALSE(p.ConstrainEditorResize(w, h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 1980);
}
