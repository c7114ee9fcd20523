-- The server's schema, ninth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.
--
-- The exceptions queue stands beside the workflow wherever its position puts it: a completed task goes on to the
-- next stage of the workflow, never into the exceptions queue, and the last stage's completion finishes it. A
-- project whose exceptions queue came last (as an administrator sets it up) handed every batch it finished to the
-- senior correctors as an exception.

SET search_path = public;

CREATE OR REPLACE FUNCTION public.qv_complete_task(p_task bigint, p_ticket bigint) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s'
AS $$
DECLARE
  task public.qv_tasks;
  next_stage integer;
BEGIN
  IF EXISTS (SELECT 1 FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.completed_by
             WHERE t.id = p_task AND t.completed_by = p_ticket AND k.user_name = session_user
               AND t.ticket_id IS DISTINCT FROM p_ticket) THEN
    RETURN;
  END IF;
  task := public.qv_held_task(p_task, p_ticket);
  SELECT q2.stage INTO next_stage FROM public.qv_queues q1
    JOIN public.qv_queues q2 ON q2.project_id = q1.project_id AND q2.position > q1.position AND q2.stage <> 1000
    WHERE q1.project_id = task.project_id AND q1.stage = task.stage ORDER BY q2.position, q2.stage LIMIT 1;
  UPDATE public.qv_tasks SET ticket_id = NULL, taken_at = NULL, completed_by = p_ticket,
      stage = coalesce(next_stage, stage), finished_at = CASE WHEN next_stage IS NULL THEN now() END
    WHERE id = p_task;
END $$;
