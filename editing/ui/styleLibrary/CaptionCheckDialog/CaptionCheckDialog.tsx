// 字幕檢查: the caption check dialog of one caption. It offers the caption templates for the caption's
// group (only when a template exists and a caption of the group has words) and holds the caption
// readability tools the editor passes in. It keeps no state of its own.
import type { ReactNode } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { TopLayerModal } from '../../../../pages/ground/modal/TopLayerModal.tsx';
import { CAPTION_TEMPLATES, type CaptionTemplate } from '../../../../pages/ui/styleLibrary/captionTemplates.ts';
import './CaptionCheckDialog.css';

export interface CaptionCheckDialogProps {
  /** The selected caption. */
  readonly clip: Clip;
  readonly captionGroupClipIds: readonly string[];
  /** The clips a template would go on: the caption group, or the caption alone. */
  readonly recommendationClips: readonly Clip[];
  readonly templates?: readonly CaptionTemplate[];
  readonly onApplyTemplate: (clipIds: readonly string[], template: CaptionTemplate) => void;
  /** The caption readability tools for the clip, drawn below the recommendations. */
  readonly readabilityPanel?: ReactNode;
  readonly onClose: () => void;
}

/** The dialog's heading: the caption's label, else its text, else "目前字幕". */
export function captionCheckHeading(clip: Pick<Clip, 'label' | 'text'>): string {
  const label = typeof clip.label === 'string' && clip.label !== '' ? clip.label : typeof clip.text === 'string' && clip.text !== '' ? clip.text : '目前字幕';
  return `字幕檢查：${label}`;
}

/** Whether the template recommendations show: a template exists and a clip has words. */
export function showsTemplateRecommendations(templates: readonly CaptionTemplate[], clips: readonly Clip[]): boolean {
  return templates.length > 0 && clips.some((clip) => typeof clip.text === 'string' && clip.text.trim() !== '');
}

function TemplateRecommendations({
  templates,
  clipIds,
  onApply,
}: {
  readonly templates: readonly CaptionTemplate[];
  readonly clipIds: readonly string[];
  readonly onApply: (clipIds: readonly string[], template: CaptionTemplate) => void;
}) {
  return (
    <div className="caption-template-list" role="list">
      {templates.map((template) => (
        <button
          key={template.id}
          type="button"
          role="listitem"
          className="caption-template-card"
          title={template.summary.join('、')}
          onClick={() => onApply(clipIds, template)}
        >
          <span className="caption-template-name">{template.name}</span>
          <span className="caption-template-sample">{template.sampleText}</span>
        </button>
      ))}
    </div>
  );
}

export function CaptionCheckDialog({ clip, recommendationClips, templates = CAPTION_TEMPLATES, onApplyTemplate, readabilityPanel, onClose }: CaptionCheckDialogProps) {
  const recommend = showsTemplateRecommendations(templates, recommendationClips);
  return (
    <TopLayerModal label="字幕檢查" onDismiss={onClose} className="caption-check-backdrop is-top-aligned">
      <section className="caption-check-dialog dialog-frame" role="dialog" aria-label="字幕檢查">
        <header className="dialog-frame-header">
          <h2>{captionCheckHeading(clip)}</h2>
          <button type="button" onClick={onClose}>
            關閉
          </button>
        </header>
        <div className="caption-check-dialog-body caption-template-browser dialog-frame-body">
          {recommend && <TemplateRecommendations templates={templates} clipIds={recommendationClips.map((entry) => entry.id)} onApply={onApplyTemplate} />}
          {readabilityPanel}
        </div>
      </section>
    </TopLayerModal>
  );
}
