/*
 * Builds a fixed set of XML project documents in memory, without reading a file. Each entry is a
 * hand-written fragment of child elements that goes through one wrapper, which puts the same
 * header and root object around it, so the fragments hold only what differs between documents. The
 * result is a list of name and text pairs, the same type as the Seeds list in SeedFolder.h. There
 * is no shared state, so the calls can come in any order and give equal results each time.
 */
#pragma once

// Small editor project files that reach every reader the serializer knows
// (nodes, sprites, project nodes, buttons, check boxes, image views, tab
// controls, particles, audio objects, texts, text fields, char maps,
// bitmap-font texts, loading bars, sliders, panels, scroll views, page views,
// list views, and the 3-D objects: scene roots, cameras, models, lights and
// scripted particles): the seeds of the project-file fuzzer,
// and, converted, of the scene-file fuzzer.

#include <string>
#include <utility>
#include <vector>

namespace seeds {

// Wraps the fragment by plain concatenation, with no escaping and no check. It must therefore be a
// run of complete, balanced sibling elements, with characters such as & already escaped in
// attribute values; one unclosed tag would make the whole document malformed, and a parser could
// stop before it reached the objects inside. An empty fragment still gives a well-formed document,
// whose root simply has an empty Children element.
inline std::string projectFile(const std::string& children) {
    // Two Content elements are nested here and only the outer one carries a ctype, so the tail has
    // to close Content twice. The closing tags mirror the opening ones in reverse: Children,
    // ObjectData, both Contents, GameFile. The compiler joins the two adjacent literals before the
    // first plus is applied, so that plus already has a std::string on its right. The root is 480
    // by 320 in every document.
    return "<?xml version=\"1.0\"?><GameFile><Content ctype=\"GameProjectContent\"><Content>"
           "<ObjectData Name=\"root\" ctype=\"NodeObjectData\"><Size X=\"480\" Y=\"320\"/><Children>" +
           children + "</Children></ObjectData></Content></Content></GameFile>";
}

// Pairs a short name with a complete document, and builds a new list on each call that the caller
// owns. When the list goes to writeAll in SeedFolder.h, the first member becomes the file name.
// Names therefore have to be unique and free of slashes: a second "button" would overwrite the
// first, since files are opened for writing from the start, and a name with a slash would point
// into a subfolder. A new document needs only another pair here.
inline std::vector<std::pair<std::string, std::string>> editorDocuments() {
    // The fragments vary shape as well as kind. File references appear with Type Normal,
    // MarkedSubImage plus a Plist, Default, or no Type; colours often leave out channels, and some
    // elements are empty. BackColorAlpha is 300, more than eight bits can hold. Containers hold
    // children too, such as a button in a list view, so nested reading is exercised. The kind is
    // in ctype, not in the tag: B is a SingleNodeObjectData in "nodes" and a ButtonObjectData in
    // "button". Inside these raw strings, a closing parenthesis directly followed by a double
    // quote would end the literal early.
    return {
        {"nodes",
         projectFile(R"(<A Name="a" Tag="3" ZOrder="2" Alpha="100" CallBackType="Click" CallBackName="go">
              <Position X="1" Y="2"/><Scale ScaleX="2" ScaleY="1"/><CColor A="10" R="1" G="2" B="3"/></A>
            <B ctype="SingleNodeObjectData" CustomClassName="Node"/>
            <C ctype="ProjectNodeObjectData"><FileData Path="other.esd"/></C>
            <D ctype="SpriteObjectData"><FileData Type="MarkedSubImage" Path="f.png" Plist="s.plist"/>
              <BlendFunc Src="770" Dst="771"/></D>
            <E ctype="PanelObjectData"><Children><F ctype="TextButtonObjectData"/></Children></E>)")},
        {"button",
         projectFile(R"(<B Name="b" ButtonText="key" IsLocalized="True" FontSize="20" FontName="Sans"
              Scale9Enable="True" Scale9OriginX="2" Scale9OriginY="2" Scale9Width="4" Scale9Height="4"
              DisplayState="False" OutlineEnabled="True" OutlineSize="2" ShadowEnabled="True" ShadowOffsetX="1"
              ShadowOffsetY="-1" ShadowBlurRadius="1" ctype="ButtonObjectData">
              <Size X="80" Y="30"/><TextColor R="1" G="2" B="3"/><OutlineColor A="255" R="9"/>
              <ShadowColor A="200" B="9"/><NormalFileData Type="Normal" Path="ui/button.png"/>
              <PressedFileData Type="MarkedSubImage" Path="p.png" Plist="s.plist"/>
              <DisabledFileData Type="Default" Path="d.png"/><FontResource Type="Normal" Path="f.ttf"/></B>)")},
        {"check-image", projectFile(R"(<C CheckedState="True" DisplayState="True" ctype="CheckBoxObjectData">
              <Size X="32" Y="32"/><NormalBackFileData Path="a.png"/><PressedBackFileData Path="b.png"/>
              <NodeNormalFileData Type="MarkedSubImage" Path="c.png" Plist="s.plist"/>
              <DisableBackFileData Path="d.png"/><NodeDisableFileData Path="e.png"/></C>
            <I Scale9Enable="True" Scale9OriginX="1" Scale9Width="2" ctype="ImageViewObjectData">
              <Size X="60" Y="20"/><FileData Path="ui/panel.png"/></I>)")},
        {"tabs", projectFile(R"(<T HeaderPlace="LEFT" HeaderWidth="40" HeaderHeight="20" SelectedTabZoom="0.1"
              SelectedTabIndex="1" IgnoreHeaderTextureSize="True" ctype="TabControlObjectData"><Size X="200" Y="100"/>
              <Children>
                <I ctype="TabItemObjectData"><Header TitleText="One" FontSize="10"><TextColor R="9"/>
                  <NormalBackFileData Path="t.png"/><FontResource Path="f.ttf"/></Header>
                  <Container/><Children><B ctype="ButtonObjectData"/></Children></I>
                <I ctype="TabItemObjectData"><Header/><Children><C ctype="CheckBoxObjectData"/></Children></I>
              </Children></T>)")},
        {"particles-audio", projectFile(R"(<P Name="fx" ctype="ParticleObjectData"><FileData Path="fx.plist"/>
              <BlendFunc Src="770" Dst="1"/></P>
            <S Name="sound" Loop="True" Volume="0.5" ctype="SimpleAudioObjectData"><FileData Path="pop.wav"/>
              <Children><A/></Children></S>)")},
        {"texts", projectFile(R"(<T LabelText="key" IsLocalized="True" FontSize="14" AreaWidth="40" AreaHeight="20"
              HorizontalAlignmentType="HT_Right" VerticalAlignmentType="VT_Center" IsCustomSize="True"
              OutlineEnabled="True" OutlineSize="2" ShadowEnabled="True" ShadowBlurRadius="1" ctype="TextObjectData">
              <Size X="40" Y="20"/><FontResource Path="f.ttf"/><OutlineColor A="255" R="9"/><ShadowColor B="9"/></T>
            <F PlaceHolderText="type" LabelText="key" IsLocalized="True" MaxLengthEnable="True" MaxLengthText="4"
              PasswordEnable="True" PasswordStyleText="#" ctype="TextFieldObjectData"><Size X="60" Y="20"/></F>
            <A LabelText="12" CharWidth="8" CharHeight="12" StartChar="0" ctype="TextAtlasObjectData">
              <LabelAtlasFileImage_CNB Path="digits.png"/></A>
            <B LabelText="9" ctype="TextBMFontObjectData"><LabelBMFontFile_CNB Path="f.fnt"/></B>
            <L ProgressInfo="55" ProgressType="Right_To_Left" ctype="LoadingBarObjectData">
              <ImageFileData Type="MarkedSubImage" Path="bar.png" Plist="s.plist"/></L>
            <S PercentInfo="30" DisplayState="False" ctype="SliderObjectData"><BackGroundData Path="bar.png"/>
              <BallNormalData Path="ball.png"/><ProgressBarData Path="bar.png"/></S>)")},
        {"three-d",
         projectFile(R"(<W Name="world" SkyBoxEnabled="True" skyBoxMask="3" UseDefaultLight="True" UserData="u"
              ctype="GameNode3DObjectData"><LeftImage Path="sky/left.png"/><RightImage Path="sky/right.png"/>
              <UpImage Path="sky/up.png"/><DownImage Path="sky/down.png"/><ForwardImage Path="sky/forward.png"/>
              <BackImage Type="MarkedSubImage" Path="back.png" Plist="sky.plist"/><Children>
                <C Name="cam" Fov="50" UserCameraFlagMode="USER1" CameraFlagData="4" SkyBoxEnabled="True"
                  ctype="UserCameraObjectData"><ClipPlane X="2" Y="500"/><Position3D X="0" Y="5" Z="40"/>
                  <Rotation3D X="-10"/><Scale3D X="1" Y="1" Z="1"/><LeftImage Path="sky/left.png"/></C>
                <M Name="walker" RunAction3D="True" IsFlipped="True" LightFlag="LIGHT3" CameraFlagMode="2"
                  ctype="Sprite3DObjectData"><CColor A="200" R="255" G="10" B="10"/>
                  <FileData Type="Normal" Path="models/character.m3b"/><Scale3D X="2" Y="2" Z="2"/></M>
                <L Type="SPOT" Flag="LIGHT12" Intensity="0.5" Range="40" OuterAngle="60" Enable="True"
                  ctype="Light3DObjectData"><Position3D X="1" Y="2" Z="3"/></L>
                <L Type="POINT" ctype="Light3DObjectData"/><L Type="AMBIENT" Enable="False" ctype="Light3DObjectData"/>
                <P Name="fire" ctype="Particle3DObjectData">
                  <FileData Type="Normal" Path="particle-scripts/scripts/comets.pss"/></P>
                <N Name="holder" ctype="Node3DObjectData"><Position3D X="1"/><Children>
                  <M ctype="Sprite3DObjectData"><FileData Path="models/cube.m3b"/></M></Children></N>
              </Children></W>)")},
        {"containers", projectFile(R"(<P ClipAble="True" ComboBoxIndex="2" BackColorAlpha="300" Scale9Enable="True"
              Scale9Width="4" ctype="PanelObjectData"><Size X="60" Y="40"/><FirstColor R="9"/><EndColor B="9"/>
              <ColorVector ScaleX="1" ScaleY="0"/><FileData Type="MarkedSubImage" Path="p.png" Plist="s.plist"/>
              <Children><C ctype="PanelObjectData"/></Children></P>
            <S ScrollDirectionType="Vertical_Horizontal" IsBounceEnabled="True" BarEnabled="False"
              ctype="ScrollViewObjectData"><InnerNodeSize Width="90" Height="200"/></S>
            <G ctype="PageViewObjectData"><Children><C ctype="PanelObjectData"/><T ctype="TextObjectData"/>
              </Children></G>
            <L DirectionType="Vertical" HorizontalType="Align_Right" ItemMargin="3" ctype="ListViewObjectData">
              <Children><B ctype="ButtonObjectData"/></Children></L>)")},
    };
}

} // namespace seeds
