// Marks on a clip block: keyframe diamonds (selected blocks) or a keyframe badge, reframe cut lines,
// the row of badges, and the render status of cached text cards and plug-in previews.
import { memo, type MouseEvent as ReactMouseEvent } from 'react';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../ops/types.ts';
import { useClipStrips } from './ClipStripContext.tsx';
import { clipBadges, keyframeOffsets, markPercent, reframeCutOffsets, reframeMode, type LinkInfo } from './model/badges.ts';
import { pluginPreviewMark, textCardMark, type PluginPreviewStatusEntry, type StatusMark, type TextCardStatusEntry } from './model/renderStatus.ts';

/** Keyframe diamonds or badge and reframe cut lines; drawn on rows other than sound rows. */
export const KeyframeMarks = memo(function KeyframeMarks({
  clip,
  clipFrames,
  selected,
}: {
  readonly clip: Clip;
  readonly clipFrames: number;
  readonly selected: boolean;
}) {
  const { setPlayhead } = useClipStrips();
  const offsets = keyframeOffsets(clip);
  const cuts = reframeCutOffsets(clip);
  const following = reframeMode(clip) === 'follow';
  if (offsets.length === 0 && cuts.length === 0) return null;
  const jump = (event: ReactMouseEvent, offset: number) => {
    event.preventDefault();
    event.stopPropagation();
    setPlayhead(clip.timelineStartFrame + offset);
  };
  return (
    <>
      {cuts.map((offset) => (
        <span key={`cut-${offset}`} className="clip-reframe-cut" style={{ left: `${markPercent(offset, clipFrames)}%` }} aria-hidden="true" />
      ))}
      {offsets.length > 0 &&
        (selected ? (
          <span className="clip-keyframe-strip" aria-label={`${offsets.length} 個關鍵點`}>
            {offsets.map((offset) => (
              <span
                key={offset}
                className="clip-keyframe-diamond"
                style={{ left: `${markPercent(offset, clipFrames)}%` }}
                title={`關鍵點：第 ${offset} 格（點一下跳過去）`}
                data-frame-offset={offset}
                onMouseDown={(event) => jump(event, offset)}
                onClick={(event) => event.stopPropagation()}
              />
            ))}
          </span>
        ) : (
          <span className="clip-keyframe-badge">{following ? '◆ 跟拍' : '◆ 動畫'}</span>
        ))}
    </>
  );
});

export const ClipBadges = memo(function ClipBadges({ clip, asset, link }: { readonly clip: Clip; readonly asset: Asset | undefined; readonly link: LinkInfo }) {
  const badges = clipBadges(clip, asset, link);
  if (badges.length === 0) return null;
  return (
    <span className="clip-badges">
      {badges.map((badge) => (
        <span
          key={badge.kind}
          className={`clip-badge is-${badge.kind}`}
          title={badge.title}
          aria-label={badge.kind === 'linked' ? badge.title : undefined}
          data-badge={badge.kind}
        >
          {badge.text}
        </span>
      ))}
    </span>
  );
});

function StatusMarkView({ mark, kind }: { readonly mark: StatusMark; readonly kind: string }) {
  return (
    <span className={`clip-render-status is-${kind} is-${mark.state}`} title={mark.title} aria-label={mark.label} data-render-state={mark.state}>
      {mark.fill !== undefined && <span className="clip-render-status-fill" style={{ width: `${mark.fill}%` }} />}
    </span>
  );
}

export function TextCardStatusMark({ entry }: { readonly entry: TextCardStatusEntry | undefined }) {
  return entry ? <StatusMarkView mark={textCardMark(entry)} kind="text-card" /> : null;
}

export function PluginPreviewStatusMark({ entry }: { readonly entry: PluginPreviewStatusEntry | undefined }) {
  const mark = entry ? pluginPreviewMark(entry) : undefined;
  return mark ? <StatusMarkView mark={mark} kind="plugin-preview" /> : null;
}

/** Both render status marks of a clip, from the statuses the editor keeps. */
export function RenderStatusMarks({ clipId }: { readonly clipId: string }) {
  const { textCardStatusByClip, pluginPreviewStatusByClip } = useClipStrips();
  const text = textCardStatusByClip.get(clipId);
  const plugin = pluginPreviewStatusByClip.get(clipId);
  if (!text && !plugin) return null;
  return (
    <span className="clip-render-statuses">
      <TextCardStatusMark entry={text} />
      <PluginPreviewStatusMark entry={plugin} />
    </span>
  );
}
