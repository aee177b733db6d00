// 聽打選取的素材: the chosen audio or video asset transcribed by the local service into the
// project with the active caption rule set (and Traditional Chinese when the settings ask); its
// progress and outcome go to the transcription status.
import { transcriptRuleSets } from '../../../project/ui/transcription/rules/ruleSetStore.ts';
import { toTraditionalChineseAll } from '../../../project/ui/transcription/rules/traditionalChinese.ts';
import { applyTranscriptRules, captionRulesOf } from '../../../project/ui/transcription/rules/transcriptRules.ts';
import { localTranscriptionClient } from '../../../project/ui/transcription/transcriptionClient.ts';
import { transcriptionStatus } from '../../../project/ui/transcription/transcriptionStatus.ts';
import { transcribeSelectedAsset } from '../editor/srtImportTranscribe.ts';
import type { ActionRecord } from './types.ts';

export const transcriptionActions: readonly ActionRecord[] = [
  {
    id: 'transcribe_selected',
    label: '聽打選取的素材',
    enabled: (context) => context.editor !== undefined && context.editor.state.document.assets.length > 0,
    perform: (context) => {
      if (!context.editor) return;
      void transcribeSelectedAsset(context.editor, {
        client: localTranscriptionClient(),
        status: transcriptionStatus,
        selectedAssetId: () => context.project?.selectedAssetId?.() ?? null,
        activeTranscriptRuleSet: () => transcriptRuleSets.activeTranscriptRuleSet(),
        applyTranscriptRules: (cues, ruleSet, fps) => applyTranscriptRules(cues, captionRulesOf(ruleSet), fps),
        convertToTraditional: (texts) => toTraditionalChineseAll(texts),
      });
    },
  },
];
