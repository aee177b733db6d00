// Keeps the native 外掛 menu in step with the plug-ins the pages know: the list is built from the
// native effects, the exec plug-ins, the sound tools and the transitions, and sent to the core each
// time it changes.
import { useEffect, useState } from 'react';
import { listNativeEffectPlugins, listTransitionPlugins } from '../../../pages/ground/bridge/commands/previewCommands.ts';
import { emitEvent } from '../../../pages/ground/bridge/desktopEvents.ts';
import { nextPluginMenuSeq, pluginMenuEntries } from '../../../preview/ui/audioStudio/model/pluginMenuEntries.ts';
import { useExecPlugins } from '../../../preview/ui/plugins/execPluginRegistry.ts';
import { readNativeEntries, type NativePluginEntry } from '../../../preview/ui/plugins/model/nativeEffects.ts';

export function usePluginMenuList(desktop: boolean): void {
  const execPlugins = useExecPlugins();
  const [nativeEffects, setNativeEffects] = useState<readonly NativePluginEntry[]>([]);
  const [transitions, setTransitions] = useState<readonly NativePluginEntry[]>([]);
  useEffect(() => {
    if (!desktop) return;
    let alive = true;
    listNativeEffectPlugins(false)
      .then((reply) => alive && setNativeEffects(readNativeEntries(reply)))
      .catch(() => undefined);
    listTransitionPlugins(false)
      .then((reply) => alive && setTransitions(readNativeEntries(reply)))
      .catch(() => undefined);
    return () => {
      alive = false;
    };
  }, [desktop]);
  const text = JSON.stringify(pluginMenuEntries({ nativeEffects, execPlugins, transitions }));
  useEffect(() => {
    if (!desktop) return;
    void emitEvent('plugin-menu-list', { seq: nextPluginMenuSeq(), entries: JSON.parse(text) as unknown }).catch(() => undefined);
  }, [desktop, text]);
}
