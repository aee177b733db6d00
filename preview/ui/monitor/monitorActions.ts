// The preview monitor's own operations as actions: the jump and step buttons in either mode, the
// source monitor's Mark In, Mark Out and click-to-place, and the maximise switch. Play, pause and the
// shuttle keys are the transport's actions; appending the source range is the source monitor's.
import { numberArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';
import { textArg } from '../../../pages/ground/actions/args.ts';
import { jumpTo, markSource, setColorStandard, setPreviewQuality, setProjectFormat, sourceAsset, stepBy, toggleSourcePlacement } from './monitorSession.ts';
import { guidesHidden, objectAdjustmentOn, setGuidesHidden, setObjectAdjustment } from './guidesHidden.ts';
import { PREVIEW_MAXIMIZE_CHORD, previewMaximizeStore } from './previewMaximize.ts';
import { formatLabel } from '../../../project/ui/model/canvas.ts';
import { readabilityPanel } from '../readability/ReadabilityPanel.tsx';

const editorAction = serviceAction('editor');

export const monitorActions: readonly ActionRecord[] = [
  editorAction({ id: 'monitor_jump_start', label: '預覽跳到開頭', run: (e) => jumpTo(e, 'start') }),
  editorAction({ id: 'monitor_jump_end', label: '預覽跳到結尾', run: (e) => jumpTo(e, 'end') }),
  editorAction({ id: 'monitor_step', label: '預覽逐格移動', run: (e, args) => stepBy(e, numberArg(args, 'frames', 1)) }),
  editorAction({ id: 'source_mark_in', label: 'Source Mark In', enabled: (e) => sourceAsset(e) !== undefined, run: (e) => void markSource(e, 'in') }),
  editorAction({ id: 'source_mark_out', label: 'Source Mark Out', enabled: (e) => sourceAsset(e) !== undefined, run: (e) => void markSource(e, 'out') }),
  editorAction({
    id: 'source_place_toggle',
    label: '拿起／取消放置 Source 範圍',
    enabled: (e) => sourceAsset(e) !== undefined,
    run: (e, args) => toggleSourcePlacement(e, typeof args.armed === 'boolean' ? args.armed : undefined),
  }),
  editorAction({ id: 'preview_quality', label: '預覽品質', run: (e, args) => void setPreviewQuality(e, textArg(args, 'quality')) }),
  { id: 'preview_toggle_guides', label: '顯示／隱藏參考線／安全框', perform: () => setGuidesHidden(!guidesHidden()) },
  { id: 'preview_toggle_object_adjustment', label: '調整物件', perform: () => setObjectAdjustment(!objectAdjustmentOn()) },
  {
    id: 'preview_toggle_maximize',
    label: '預覽最大化',
    keys: [{ chord: PREVIEW_MAXIMIZE_CHORD }],
    perform: () => previewMaximizeStore().toggle(),
  },
  { id: 'caption_readability', label: '字幕可讀性檢查', perform: () => readabilityPanel.toggle() },
  editorAction({ id: 'set_color_standard', label: '時間軸色彩標準', run: (e, args) => void setColorStandard(e, args.standard) }),
  {
    id: 'set_project_format',
    label: '專案格式',
    enabled: (context) => context.editor !== undefined,
    perform: (context, args) => {
      if (!context.editor) return;
      const format = setProjectFormat(context.editor, args);
      if (format) context.ui?.offerReframeAfterFormatChange?.(context.editor.state.document, formatLabel(format.aspectRatio, format.canvasSize));
    },
  },
];
