// The media bin's own buttons as actions of the one registry: AI tagging, the background tab's "加入 AI
// 素材" and "新增 Solid", and organising assets (folder, tags, stars). Each runs the service the bin
// offers while it is drawn, and is disabled while no bin is. The import button runs the project's
// import action itself.
import { serviceAction, uiServiceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionArgs, ActionRecord } from '../../../editing/ui/actions/types.ts';
import type { OrganisePatch } from './model/organise.ts';

const uiAction = serviceAction('ui');

/** The organise request an action names: the assets and a patch of folder, tags or stars. */
function organiseRequest(args: ActionArgs): { readonly assetIds: readonly string[]; readonly patch: OrganisePatch } | undefined {
  const ids = args.assetIds;
  const patch = args.patch;
  if (!Array.isArray(ids) || typeof patch !== 'object' || patch === null) return undefined;
  const assetIds = ids.filter((id): id is string => typeof id === 'string');
  const { folder, tags, rating } = patch as Record<string, unknown>;
  const kept: { folder?: string; tags?: readonly string[]; rating?: number } = {};
  if (typeof folder === 'string') kept.folder = folder;
  if (Array.isArray(tags)) kept.tags = tags.filter((tag): tag is string => typeof tag === 'string');
  if (typeof rating === 'number' && Number.isFinite(rating)) kept.rating = rating;
  return assetIds.length > 0 && Object.keys(kept).length > 0 ? { assetIds, patch: kept } : undefined;
}

export const mediaBinActions: readonly ActionRecord[] = [
  uiServiceAction('media_bin_auto_tag', 'AI 標籤', 'toggleMediaBinAutoTag'),
  uiServiceAction('media_bin_add_ai_pictures', '加入 AI 素材', 'addMediaBinAiPictures'),
  uiServiceAction('media_bin_new_solid', '新增 Solid', 'openMediaBinSolidCreator'),
  uiServiceAction('media_bin_open_luna_camera', 'Luna 相機', 'openLunaCameraPanel'),
  uiAction({
    id: 'media_bin_organise',
    label: '整理素材',
    enabled: (ui) => typeof ui.organiseMediaBinAssets === 'function',
    run: (ui, args) => {
      const request = organiseRequest(args);
      if (request) ui.organiseMediaBinAssets?.(request.assetIds, request.patch);
    },
  }),
];
