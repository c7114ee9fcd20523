-- The server's schema, twenty-second step (a ticket knows when it was last renewed): run by the server's owner after the
-- steps before it on a new server, and on a server made before it by `scripts/server upgrade` (or start), in one
-- transaction. Projects, tasks, tickets, users and locks stay.

SET search_path = public;

-- ---- The server's last moment is read from the tickets' renewals

-- The first program connection after a start gives the tickets live when the server went away the time it was away,
-- from the last moment the server is known to have run. That moment was taken as the latest expiry less a ticket's
-- life as the setting gives it now: once an administrator shortened the life, a ticket given under the longer one
-- (a killed station's, a worker's left behind) put that moment after the server's start, nothing was given back, and
-- every task held went back to its queue after an outage longer than the new life. Each ticket now keeps the moment
-- it was last given or renewed, whatever its life.
ALTER TABLE public.qv_tickets ADD COLUMN renewed_at timestamptz;
-- The tickets already there count as before.
UPDATE public.qv_tickets SET renewed_at = least(expires - qv_ticket_lifetime(), now());
ALTER TABLE public.qv_tickets ALTER COLUMN renewed_at SET DEFAULT now(), ALTER COLUMN renewed_at SET NOT NULL;

-- Every change of a ticket's expiry is a renewal at that moment, whichever function made it; a change that names the
-- renewal itself keeps it.
CREATE FUNCTION public.qv_note_ticket_renewal() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF NEW.renewed_at IS NOT DISTINCT FROM OLD.renewed_at THEN
    NEW.renewed_at := now();
  END IF;
  RETURN NEW;
END $$;
ALTER FUNCTION public.qv_note_ticket_renewal() OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_note_ticket_renewal() FROM PUBLIC;
CREATE TRIGGER qv_tickets_renewed BEFORE UPDATE OF expires ON public.qv_tickets
  FOR EACH ROW EXECUTE FUNCTION public.qv_note_ticket_renewal();

-- As before, with the last moment the server ran taken from the latest renewal it wrote. The tickets live at that
-- moment get the time from then to the server's start on top of their expiry; one that had run out before, a killed
-- station's, stays run out.
CREATE OR REPLACE FUNCTION public.qv_resume_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '5s' SET statement_timeout = '60s' AS $$
DECLARE
  started timestamptz := pg_postmaster_start_time();
  last_alive timestamptz;
BEGIN
  IF (SELECT r.started_at FROM qv_server_runs r) = started THEN
    RETURN false;
  END IF;
  PERFORM 1 FROM qv_server_runs FOR UPDATE;
  IF (SELECT r.started_at FROM qv_server_runs r) = started THEN
    RETURN false;
  END IF;
  SELECT max(k.renewed_at) INTO last_alive FROM qv_tickets k WHERE k.renewed_at < started;
  IF last_alive IS NOT NULL THEN
    UPDATE qv_tickets k SET expires = k.expires + (started - last_alive) WHERE k.expires >= last_alive;
  END IF;
  UPDATE qv_server_runs SET started_at = started;
  RETURN true;
END $$;
