// The structure tree's entries as the outline reads them, and the section prefix of an object.
import type { StudioNode, StudioTarget } from '../../frame/model/studioTree.ts';

export type { StudioNode, StudioTarget };

/** The section prefix of an object: "main" or "layer:<id>". */
export function targetPrefix(target: StudioTarget | undefined): string {
  return target?.kind === 'layer' ? `layer:${target.layerId}` : 'main';
}
