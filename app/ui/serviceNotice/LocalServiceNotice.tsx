// A notice over the editor while the local service cannot be reached (it is starting, was killed
// and is being started again, or refuses the page's secret), so the features that need it do not
// just go quiet. It follows what the page's own service requests find.
import { useSyncExternalStore } from 'react';
import { localServiceReach, subscribeLocalServiceReach } from '../../../pages/ground/bridge/localService';
import './LocalServiceNotice.css';

export const LOCAL_SERVICE_UNREACHABLE_TEXT = '本機服務暫時連不上，剪輯器正在重新啟動它；輸出、素材與 Agent 功能稍後恢復。';

export function LocalServiceNotice() {
  const reach = useSyncExternalStore(subscribeLocalServiceReach, localServiceReach);
  if (reach !== 'unreachable') return null;
  return (
    <p className="local-service-notice" role="status" aria-live="polite" data-testid="local-service-notice">
      {LOCAL_SERVICE_UNREACHABLE_TEXT}
    </p>
  );
}
