// The tool panels the AI workbench's quick actions open, one render function per tool; each panel is
// its own component in its own folder and is listed here.
import { ScriptCorrectionPanel } from '../captionTools/ScriptCorrectionPanel.tsx';
import { TranslationPanel } from '../captionTools/TranslationPanel.tsx';
import { SpeechPanel } from '../../speech/components/SpeechPanel/SpeechPanel.tsx';
import { SubtitleRulesPanel } from '../../transcriptRules/SubtitleRulesPanel/SubtitleRulesPanel.tsx';
import type { QuickToolPanels } from './quickTools.ts';

export const workbenchToolPanels: QuickToolPanels = {
  subtitles: (context) =>
    context.onReplaceSubtitles ? (
      <SubtitleRulesPanel
        project={context.project}
        selectedClipIds={context.selectedClipIds}
        disabled={context.disabled}
        onTranscribe={context.onAutoSubtitle}
        onReplaceSubtitles={context.onReplaceSubtitles}
        onMessage={context.onMessage}
        onClose={context.onClose}
      />
    ) : null,
  script: (context) => (
    <ScriptCorrectionPanel
      project={context.project}
      currentProject={context.currentProject}
      selectedClipIds={context.selectedClipIds}
      disabled={context.disabled}
      onUpdateClips={context.onUpdateClips}
      onMessage={context.onMessage}
      onClose={context.onClose}
    />
  ),
  translate: (context) => (
    <TranslationPanel
      project={context.project}
      currentProject={context.currentProject}
      selectedClipIds={context.selectedClipIds}
      disabled={context.disabled}
      providerId={context.providerId}
      aiLabel={context.aiLabel}
      onUpdateClips={context.onUpdateClips}
      onMessage={context.onMessage}
      onClose={context.onClose}
    />
  ),
  tts: (context) =>
    context.onTextToSpeech ? (
      <SpeechPanel
        project={context.project}
        selectedClipIds={context.selectedClipIds}
        disabled={context.disabled}
        onGenerate={context.onTextToSpeech}
        onClose={context.onClose}
      />
    ) : null,
};
